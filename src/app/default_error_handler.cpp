#include "app/default_error_handler.h"

#include <exception>

namespace vardeck {

std::string ErrorBoxText(const std::string& text) {
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) return text + ".";
    return text;
}

void RunHandler(UserDialogs& dialogs, const std::function<void()>& handler) noexcept {
    std::string failure;
    try {
        handler();
        return;
    } catch (const std::exception& error) {  // vardeck::Failure among them
        failure = error.what();
    } catch (...) {
        failure = "Unexpected error";
    }
    try {
        dialogs.ShowError(ErrorBoxText(failure));
    } catch (...) {
        // Nothing is left to tell the user with; the window goes on.
    }
}

}  // namespace vardeck
