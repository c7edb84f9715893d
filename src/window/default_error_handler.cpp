#include "window/default_error_handler.h"

#include <exception>
#include <string>

#include "db/printable_text.h"

namespace vardeck {

void RunHandler(WindowView& view, const std::function<void()>& handler) noexcept {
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
        view.ShowError(ErrorBoxText(failure));
    } catch (...) {
        // Nothing is left to tell the user with; the window goes on.
    }
}

}  // namespace vardeck
