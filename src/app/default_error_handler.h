#pragma once

#include <functional>

#include "app/user_dialogs.h"

namespace vardeck {

// Runs one window handler. A failure escaping it is shown in the error box and
// the program goes on; nothing ever propagates into Qt's event dispatch.
void RunHandler(UserDialogs& dialogs, const std::function<void()>& handler) noexcept;

}  // namespace vardeck
