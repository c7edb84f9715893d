#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vardeck {

// Keeps a window drawn while one of its commands works on the UI thread.
// Between the command's steps (every file-system call) the queued events are
// served, paints among them, at most every 100 ms; every click, key, wheel
// turn and close meant for the window is swallowed meanwhile, so nothing the
// user does reaches it before the command ends. Entering and leaving are let
// through: they tell the toolkit which widget is under the pointer, and so
// which cursor to show.
class BusyWindow : public QObject {
public:
    static constexpr int kServeIntervalMs = 100;

    // The window is busy from construction to destruction. A command inside
    // a busy one changes nothing.
    class Command {
    public:
        Command(BusyWindow& busy, QWidget& window);
        // Serves once more, so that input that came in the last moments is
        // swallowed too instead of reaching the window after the command.
        ~Command();
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;

        // Puts cursor changes and pending paints on the screen now, before a long step.
        void ShowNow() { busy_.Serve(); }

    private:
        BusyWindow& busy_;
        bool owner_;
    };

    // Called between steps.
    void BetweenSteps();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Serve();

    QPointer<QWidget> window_;  // while a command runs
    QElapsedTimer sinceServed_;
};

}  // namespace vardeck
