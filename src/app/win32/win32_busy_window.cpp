#include "app/win32/win32_busy_window.h"

namespace vardeck {

void Win32BusyWindow::Begin(HWND window) {
    window_ = window;
    lastServed_ = GetTickCount64();
}

void Win32BusyWindow::End() {
    if (!window_) return;
    ServeNow();
    window_ = nullptr;
}

void Win32BusyWindow::BetweenSteps() {
    if (window_ && GetTickCount64() - lastServed_ >= kServeIntervalMs) ServeNow();
}

bool Win32BusyWindow::IsInputForWindow(const MSG& msg) const {
    if (msg.hwnd != window_ && !IsChild(window_, msg.hwnd)) return false;
    const UINT m = msg.message;
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
           (m >= WM_NCMOUSEMOVE && m <= WM_NCXBUTTONDBLCLK) || m == WM_CLOSE || m == WM_COMMAND ||
           m == WM_SYSCOMMAND;
}

void Win32BusyWindow::ServeNow() {
    // Everything queued, input included: input is dropped rather than kept
    // for later, where a click meant for "Go!" would land on "Restore" once
    // the command is done.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop, after the command
            break;
        }
        if (IsInputForWindow(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    lastServed_ = GetTickCount64();
}

}  // namespace vardeck
