#pragma once

#include <functional>

#include "window/window_view.h"

namespace vardeck {

// Runs one window handler. A failure escaping it is shown in the view's error
// box (a full stop added where the text ends in a character after it) and the
// program goes on; nothing ever propagates into a toolkit's event dispatch.
void RunHandler(WindowView& view, const std::function<void()>& handler) noexcept;

}  // namespace vardeck
