#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>

namespace vardeck {

// Gives a widget the hourglass for the length of a long step and then its own
// cursor back, also when the step fails.
class WaitCursor {
public:
    explicit WaitCursor(QWidget* widget);
    ~WaitCursor() { GiveBack(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Gives the cursor back now, where the command's next step depends on it.
    void GiveBack();

private:
    QPointer<QWidget> widget_;
    bool hadOwnCursor_;
    QCursor previous_;
};

}  // namespace vardeck
