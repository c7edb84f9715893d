#pragma once

#include "app/qt/user_dialogs.h"

class QMessageBox;

namespace vardeck {

// Makes a box at least as wide as its caption needs beside the window
// manager's buttons: a short text ("Done") would otherwise cut the caption short.
void MakeRoomForCaption(QMessageBox& box);

// The real boxes and folder dialog, modal and centred on the screen.
class QtUserDialogs : public UserDialogs {
public:
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::filesystem::path ChooseFolder(const std::filesystem::path& start) override;
};

}  // namespace vardeck
