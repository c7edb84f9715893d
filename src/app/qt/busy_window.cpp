#include "app/qt/busy_window.h"

#include <QCoreApplication>
#include <QEvent>

namespace vardeck {
namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

}  // namespace

BusyWindow::Command::Command(BusyWindow& busy, QWidget& window) : busy_(busy), owner_(!busy.window_) {
    if (!owner_) return;
    busy_.window_ = &window;
    busy_.sinceServed_.start();
    QCoreApplication::instance()->installEventFilter(&busy_);
}

BusyWindow::Command::~Command() {
    if (!owner_) return;
    busy_.Serve();
    QCoreApplication::instance()->removeEventFilter(&busy_);
    busy_.window_ = nullptr;
}

void BusyWindow::BetweenSteps() {
    if (window_ && sinceServed_.elapsed() >= kServeIntervalMs) Serve();
}

void BusyWindow::Serve() {
    // Everything queued, input included: input is swallowed by the filter
    // rather than kept for later, where a click meant for "Go!" would land
    // on "Restore" once the command is done.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sinceServed_.restart();
}

bool BusyWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!window_ || !IsUserInput(event->type()) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A box the command shows meanwhile takes its own input.
    if (widget != window_ && !window_->isAncestorOf(widget)) return false;
    if (event->type() == QEvent::Close) event->ignore();  // a close left accepted would still close the window
    return true;
}

}  // namespace vardeck
