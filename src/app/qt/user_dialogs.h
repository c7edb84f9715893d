#pragma once

#include <filesystem>
#include <string>

namespace vardeck {

// The boxes and the folder dialog of the Qt window. The program shows real
// modal dialogs; the widget tests answer without blocking.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A plain box: no icon, one OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // The box of the default error handler: the error icon, one OK button.
    virtual void ShowError(const std::string& text) = 0;
    // Lets the user pick a folder, starting at `start`. A cancel gives `start` back.
    virtual std::filesystem::path ChooseFolder(const std::filesystem::path& start) = 0;
};

}  // namespace vardeck
