/*
 * Swaps a widget's cursor for the hourglass, noting beforehand what to put back.
 */
#include "app/qt/wait_cursor.h"

namespace vardeck {

WaitCursor::WaitCursor(QWidget* widget)
    : widget_(widget), hadOwnCursor_(widget->testAttribute(Qt::WA_SetCursor)), previous_(widget->cursor()) {
    widget->setCursor(Qt::WaitCursor);
}

void WaitCursor::GiveBack() {
    if (!widget_) return;
    if (hadOwnCursor_)
        widget_->setCursor(previous_);
    else
        widget_->unsetCursor();  // back to inheriting the parent's cursor
    // A second call, such as the destructor's, then does nothing.
    widget_ = nullptr;
}

}  // namespace vardeck
