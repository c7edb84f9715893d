#pragma once

#include <windows.h>

namespace vardeck {

// Keeps a window drawn while one of its commands works on the UI thread.
// Between the command's steps (every file-system call) the queued messages
// are served, paints among them, at most every 100 ms; every key, click and
// close meant for the window or one of its controls is dropped meanwhile, so
// nothing the user does reaches it before the command ends. A box the
// command shows runs its own loop and takes its own input.
class Win32BusyWindow {
public:
    static constexpr ULONGLONG kServeIntervalMs = 100;

    void Begin(HWND window);
    // Serves once more, so that input that came in the last moments is
    // dropped too instead of reaching the window after the command.
    void End();
    bool Busy() const { return window_ != nullptr; }

    // Called between steps.
    void BetweenSteps();
    // Puts pending paints and the cursor on the screen now, before a long step.
    void ServeNow();

private:
    bool IsInputForWindow(const MSG& msg) const;

    HWND window_ = nullptr;
    ULONGLONG lastServed_ = 0;
};

}  // namespace vardeck
