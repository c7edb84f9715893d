/*
 * Builds the main window with its menu, check list and status bar, and passes messages between
 * Windows and the attached TForm1. WindowProcedure finds the object behind a window handle and
 * OnMessage sorts its messages: menu commands go to the form's click methods, drawing goes to the
 * list, and size or dpi changes lead to Layout. In the other direction the form calls the view
 * methods. The two hourglass flags decide both the cursor and when busy_ starts and ends, and
 * while it is busy, commands and closing are refused.
 */
#include "app/win32/win32_form1.h"

#include <commctrl.h>

#include "app/win32/win32_controls.h"
#include "app/win32/win32_folder_dialog.h"
#include "app/win32/win32_font.h"
#include "app/win32/win32_text.h"
#include "window/application_title.h"

namespace vardeck {
namespace {

constexpr wchar_t kCaption[] = L"Vardeck Zelmora -Delete intersections";

int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

void RegisterForm1Class(HINSTANCE instance) {
    WNDCLASSEXW form = {};
    form.cbSize = sizeof form;
    form.lpfnWndProc = Win32Form1::WindowProcedure;
    form.hInstance = instance;
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    form.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    form.lpszClassName = kForm1Class;
    RegisterClassExW(&form);
}

}  // namespace

// window_ is set by WindowProcedure during CreateWindowExW, not from its result. Size messages can
// come in before the list and status bar exist, which Layout allows for; UseDpi needs both and so
// comes last.
Win32Form1::Win32Form1(HINSTANCE instance, Win32BusyWindow& busy) : busy_(busy) {
    RegisterForm1Class(instance);
    // Created at the size of 96 dpi, then scaled to the dpi of the monitor it is on.
    CreateWindowExW(0, kForm1Class, kCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, kOuterLeft, kOuterTop, kOuterWidth,
                    kOuterHeight, nullptr, menu_.Handle(), instance, this);
    dpi_ = GetDpiForWindow(window_);
    if (dpi_ != 96)
        SetWindowPos(window_, nullptr, Scaled(kOuterLeft, dpi_), Scaled(kOuterTop, dpi_), Scaled(kOuterWidth, dpi_),
                     Scaled(kOuterHeight, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);

    list_ = std::make_unique<Win32CheckList>(window_, kCheckListId, dpi_);
    // Placed and sized by Layout; its one part reaches to the right edge.
    statusBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NOPARENTALIGN | CCS_NORESIZE,
                                 0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)), instance, nullptr);
    int right[] = {-1};
    SendMessageW(statusBar_, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(right));
    SendMessageW(statusBar_, SB_SETBKCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_SCROLLBAR)));
    UseDpi(dpi_);
}

Win32Form1::~Win32Form1() {
    // Closing may have destroyed the window already. If not, it goes here, while list_ and the
    // other members its last messages use still exist, and before the font its controls hold.
    if (IsWindow(window_)) DestroyWindow(window_);
    if (font_) DeleteObject(font_);
}

void Win32Form1::Show(int showCommand) {
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
    // A call before Attach leaves shownBefore_ unset, so FormShow still runs at a later Show.
    if (shownBefore_ || !form_) return;
    shownBefore_ = true;
    form_->Run(&TForm1::FormShow);
}

void Win32Form1::UseDpi(UINT dpi) {
    dpi_ = dpi;
    HFONT old = font_;
    font_ = CreateWindowFont(dpi);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SendMessageW(statusBar_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    list_->SetFont(font_, dpi);
    // Deleted only now, when the window's controls have the new font.
    if (old) DeleteObject(old);
    Layout();
}

void Win32Form1::Layout() {
    if (!list_ || !statusBar_) return;  // while the window is made
    RECT client = {};
    GetClientRect(window_, &client);
    const int statusHeight = Scaled(kStatusBarHeight, dpi_);
    MoveWindow(statusBar_, 0, client.bottom - statusHeight, client.right, statusHeight, TRUE);
    // At 96 dpi a client area 390 high gives the list 373 and the status bar the last 17. A window
    // lower than the bar gives the list no height rather than a negative one.
    MoveWindow(list_->Handle(), 0, 0, client.right, std::max(0, static_cast<int>(client.bottom) - statusHeight), TRUE);
    list_->FitColumns();
}

void Win32Form1::ShowMenuItem(MenuItem item, bool shown) {
    menu_.Show(item, shown);
    // Changing a menu's items does not redraw the bar by itself.
    DrawMenuBar(window_);
}

void Win32Form1::ShowList(bool shown) { ShowWindow(list_->Handle(), shown ? SW_SHOW : SW_HIDE); }

void Win32Form1::FillList(const std::vector<std::string>& codes) { list_->Fill(codes); }

void Win32Form1::SetStatus(const std::string& text) {
    // The leading tab centres the text in its part.
    const std::wstring centred = L"\t" + WideFromUtf8(text);
    SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(centred.c_str()));
}

void Win32Form1::SetWaitCursor(CursorOwner owner, bool waiting) {
    (owner == CursorOwner::List ? listWaits_ : windowWaits_) = waiting;
    // The first hourglass starts the busy time and the second leaves it running. If List and
    // Window both wait and List ends first, busy_ goes on until Window ends too.
    if (waiting && !busy_.Busy()) busy_.Begin(window_);
    // The last input that came in meanwhile is dropped as the command ends.
    if (!listWaits_ && !windowWaits_) busy_.End();
    RefreshCursor();
}

void Win32Form1::RepaintNow() {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    RefreshCursor();
    // And the hourglass is on the screen.
    if (busy_.Busy()) busy_.ServeNow();
}

void Win32Form1::ShowMessage(const std::string& text) {
    MessageBoxW(window_, WideFromUtf8(text).c_str(), WideFromUtf8(kApplicationTitle).c_str(), MB_OK);
}

void Win32Form1::ShowError(const std::string& text) {
    MessageBoxW(window_, WideFromUtf8(text).c_str(), WideFromUtf8(kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

std::filesystem::path Win32Form1::ChooseFolder(const std::filesystem::path& start) { return BrowseForFolder(window_, start); }

// Windows asks for the cursor when the mouse moves, so a pointer at rest would keep the old one.
// This sends the window under it the same question, with the hit code a real mouse move would
// carry.
void Win32Form1::RefreshCursor() {
    POINT pointer = {};
    if (!GetCursorPos(&pointer)) return;
    HWND over = WindowFromPoint(pointer);
    if (over != window_ && !IsChild(window_, over)) return;
    const auto hit = static_cast<UINT>(SendMessageW(over, WM_NCHITTEST, 0, MAKELPARAM(pointer.x, pointer.y)));
    SendMessageW(over, WM_SETCURSOR, reinterpret_cast<WPARAM>(over), MAKELPARAM(hit, WM_MOUSEMOVE));
}

// Controls pass WM_SETCURSOR to their parent first, so `over` may be the list or the status bar.
// The window's hourglass covers them all, the list's just the list; borders and menu keep their
// usual cursors.
bool Win32Form1::OnSetCursor(HWND over, UINT hit) {
    if (hit != HTCLIENT) return false;
    if (!windowWaits_ && !(listWaits_ && over == list_->Handle())) return false;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

void Win32Form1::OnCommand(UINT command) {
    // A hidden item takes no command, and nothing comes in while one works.
    if (!form_ || busy_.Busy() || !menu_.Offering(command)) return;
    switch (command) {
    case Win32MenuBar::DataBase1: form_->Run(&TForm1::DataBase1Click); break;
    case Win32MenuBar::SelectUnits1: form_->Run(&TForm1::SelectUnits1Click); break;
    case Win32MenuBar::None1: form_->Run(&TForm1::None1Click); break;
    case Win32MenuBar::All1: form_->Run(&TForm1::All1Click); break;
    case Win32MenuBar::Restore1: form_->Run(&TForm1::Restore1Click); break;
    }
}

LRESULT Win32Form1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // Notifications from controls carry their handle in lParam and end here without effect.
        if (HIWORD(wParam) == 0 && lParam == 0) OnCommand(LOWORD(wParam));  // from the menu
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_MEASUREITEM: {
        auto& measure = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Sent while the list box is being created, before list_ is set, so the height comes from
        // a static method and the window's dpi.
        if (measure.CtlID != static_cast<UINT>(kCheckListId)) break;
        measure.itemHeight = static_cast<UINT>(Win32CheckList::ItemHeightAt(GetDpiForWindow(window_)));
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto& draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (draw.CtlID != static_cast<UINT>(kCheckListId) || !list_) break;
        list_->Draw(draw);
        return TRUE;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETCURSOR:
        if (OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam))) return TRUE;
        break;
    case WM_DPICHANGED: {
        const auto& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        // The resize above has laid the window out with the old dpi; this brings the new font and
        // lays it out again.
        UseDpi(HIWORD(wParam));
        return 0;
    }
    case WM_SETFOCUS:
        // Puts the keyboard on the list, so that the space bar and type-ahead work without a click
        // first.
        if (list_ && IsWindowVisible(list_->Handle())) SetFocus(list_->Handle());
        return 0;
    case WM_CLOSE:
        if (busy_.Busy()) return 0;  // a command works: the window stays
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK Win32Form1::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object comes with the creation data and is kept in the window for later messages.
    // Windows sends some messages even before this one; they find no object and get the default
    // handling.
    if (message == WM_NCCREATE) {
        auto* created = static_cast<Win32Form1*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<Win32Form1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

}  // namespace vardeck
