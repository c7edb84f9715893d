#pragma once

#include "app/qt/user_dialogs.h"

namespace vardeck {

// The real boxes and folder dialog, modal and centred on the screen.
class QtUserDialogs : public UserDialogs {
public:
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::filesystem::path ChooseFolder(const std::filesystem::path& start) override;
};

}  // namespace vardeck
