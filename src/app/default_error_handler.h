#pragma once

#include <functional>
#include <string>

#include "app/user_dialogs.h"

namespace vardeck {

// The text of the error box: a full stop is added when the last character
// sorts after "." (compared as a byte).
std::string ErrorBoxText(const std::string& text);

// Runs one window handler. A failure escaping it is shown in the error box and
// the program goes on; nothing ever propagates into Qt's event dispatch.
void RunHandler(UserDialogs& dialogs, const std::function<void()>& handler) noexcept;

}  // namespace vardeck
