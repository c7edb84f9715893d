#pragma once

#include <filesystem>
#include <string>

#include "db/message_sink.h"

namespace vardeck {

// What the window asks of the user: boxes and the folder dialog. The program
// shows real modal dialogs; tests answer without blocking.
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

// Messages the core shows in the middle of a load go to the same plain box.
class DialogMessageSink : public MessageSink {
public:
    explicit DialogMessageSink(UserDialogs& dialogs) : dialogs_(dialogs) {}
    void ShowMessage(const std::string& text) override { dialogs_.ShowMessage(text); }

private:
    UserDialogs& dialogs_;
};

}  // namespace vardeck
