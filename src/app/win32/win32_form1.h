#pragma once

#include <windows.h>

#include <memory>

#include "app/win32/win32_busy_window.h"
#include "app/win32/win32_check_list.h"
#include "app/win32/win32_menu_bar.h"
#include "window/form1.h"
#include "window/window_view.h"

namespace vardeck {

// Form1 on Windows, built with the Win32 API and the common controls as the
// window's definition says: caption, outer size 446 x 407 at 96 dpi placed
// at 136,182 and scaled to its monitor's dpi, the button-face background,
// "MS Sans Serif" 8 points (the system's dialog font where it is missing),
// the menu bar, the check list and a status bar of one centred panel. The
// window's logic (TForm1) tells it what to show; each menu command and the
// first show go to that logic, which runs them through its default error
// handler. While an hourglass is on, `busy` keeps the window drawn and
// takes no input.
class Win32Form1 : public WindowView {
public:
    Win32Form1(HINSTANCE instance, Win32BusyWindow& busy);
    ~Win32Form1() override;
    Win32Form1(const Win32Form1&) = delete;
    Win32Form1& operator=(const Win32Form1&) = delete;

    // The logic the commands go to; until then the menu does nothing.
    void Attach(TForm1& form) { form_ = &form; }
    // Shows the window; the first show runs FormShow.
    void Show(int showCommand);

    void ShowMenuItem(MenuItem item, bool shown) override;
    void ShowList(bool shown) override;
    void FillList(const std::vector<std::string>& codes) override;
    std::vector<bool> Ticks() const override { return list_->Ticks(); }
    void SetTicks(const std::vector<bool>& ticks) override { list_->SetTicks(ticks); }
    void SetStatus(const std::string& text) override;
    void SetWaitCursor(CursorOwner owner, bool waiting) override;
    void RepaintNow() override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::filesystem::path ChooseFolder(const std::filesystem::path& start) override;

    // The window procedure of the class kForm1Class.
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(UINT command);
    bool OnSetCursor(HWND over, UINT hit);
    void UseDpi(UINT dpi);
    void Layout();
    // Shows the cursor the window now asks for, where the pointer is over it.
    void RefreshCursor();

    Win32BusyWindow& busy_;
    TForm1* form_ = nullptr;
    Win32MenuBar menu_;
    HWND window_ = nullptr;
    HWND statusBar_ = nullptr;
    std::unique_ptr<Win32CheckList> list_;
    HFONT font_ = nullptr;
    UINT dpi_ = 96;
    bool shownBefore_ = false;
    bool listWaits_ = false;
    bool windowWaits_ = false;
};

}  // namespace vardeck
