/*
 * Turns a plain list box into a check list by drawing its items and by taking over part of its
 * window procedure. Fill adds one list box item for each entry of shown_, in the same order, and
 * drawing, measuring and type-ahead rely on an item having the same index in both. Clicks and
 * characters come in through Subclass and OnMessage, while painting starts at the parent, which
 * calls Draw. After a change of codes or font the widest text is measured before the columns are
 * fitted to it.
 */
#include "app/win32/win32_check_list.h"

#include <commctrl.h>

#include <algorithm>

#include "app/win32/win32_text.h"

namespace vardeck {
namespace {

// Characters typed further apart than this start a new search.
constexpr LONG kTypeAheadMs = 1000;

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix) {
    if (text.size() < prefix.size()) return false;
    const int length = static_cast<int>(prefix.size());
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.data(), length, prefix.data(), length) == CSTR_EQUAL;
}

}  // namespace

Win32CheckList::Win32CheckList(HWND parent, int id, UINT dpi)
    : list_(CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTBOXW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | LBS_MULTICOLUMN | LBS_OWNERDRAWFIXED |
                                LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                            0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr)),
      dpi_(dpi) {
    // The window keeps this object's address, so the object must stay where it is for as long as
    // the window lives.
    SetWindowSubclass(list_, Subclass, 0, reinterpret_cast<DWORD_PTR>(this));
}

void Win32CheckList::Fill(const std::vector<std::string>& codes) {
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    // Room for five characters an item, so 200 codes ask for 2000 bytes. It only saves
    // reallocations; longer codes still fit.
    SendMessageW(list_, LB_INITSTORAGE, codes.size(), static_cast<LPARAM>(codes.size() * 5 * sizeof(wchar_t)));
    shown_.clear();
    shown_.reserve(codes.size());
    for (const std::string& code : codes) {
        shown_.push_back(ShownCode(code));
        const auto index = SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown_.back().c_str()));
        SendMessageW(list_, LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
    }
    typed_.clear();
    MeasureWidest();
    FitColumns();
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
}

std::vector<bool> Win32CheckList::Ticks() const {
    std::vector<bool> ticks(shown_.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) ticks[i] = SendMessageW(list_, LB_GETITEMDATA, i, 0) == 1;
    return ticks;
}

void Win32CheckList::SetTicks(const std::vector<bool>& ticks) {
    // With 3 ticks for 5 items the last two items keep theirs; surplus ticks are ignored.
    const std::size_t count = std::min(ticks.size(), shown_.size());
    for (std::size_t i = 0; i < count; ++i) SendMessageW(list_, LB_SETITEMDATA, i, ticks[i] ? 1 : 0);
    InvalidateRect(list_, nullptr, FALSE);
}

void Win32CheckList::SetFont(HFONT font, UINT dpi) {
    font_ = font;
    dpi_ = dpi;
    SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(list_, LB_SETITEMHEIGHT, 0, ItemHeightAt(dpi));
    MeasureWidest();
    FitColumns();
    InvalidateRect(list_, nullptr, TRUE);
}

// At 96 dpi this is 13 - 2 * 1 = 11 pixels; at 144 dpi it is 20 - 2 * 2 = 16, since MulDiv rounds
// halves up.
int Win32CheckList::BoxSize() const { return ItemHeightAt(dpi_) - 2 * MulDiv(1, static_cast<int>(dpi_), 96); }

// At 96 dpi the text starts 2 + 11 + 3 = 16 pixels into the cell. Drawing, column width and the
// click test share this value and so stay in step.
int Win32CheckList::TextLeft() const {
    const int dpi = static_cast<int>(dpi_);
    return MulDiv(2, dpi, 96) + BoxSize() + MulDiv(3, dpi, 96);
}

void Win32CheckList::MeasureWidest() {
    widestText_ = 0;
    HDC dc = GetDC(list_);
    // A DC from GetDC starts with the system font, which would give widths other than those drawn.
    const HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
    for (const std::wstring& text : shown_) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
        widestText_ = std::max(widestText_, static_cast<int>(size.cx));
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(list_, dc);
}

void Win32CheckList::FitColumns() {
    RECT client = {};
    GetClientRect(list_, &client);
    const int widestItem = TextLeft() + widestText_ + MulDiv(4, static_cast<int>(dpi_), 96);
    // At 96 dpi and with a widest text of 60 pixels, a list 800 pixels wide gets columns of 800 /
    // 8 = 100; at 430 pixels the text decides, with 16 + 60 + 4 = 80.
    SendMessageW(list_, LB_SETCOLUMNWIDTH, std::max({1, static_cast<int>(client.right) / kColumns, widestItem}), 0);
}

void Win32CheckList::Draw(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    // An empty list box that has the focus asks for item -1, where there is just the focus to
    // show.
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= shown_.size()) {
        if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
        return;
    }
    const RECT& cell = item.rcItem;
    FillRect(dc, &cell, GetSysColorBrush(COLOR_WINDOW));

    const int dpi = static_cast<int>(dpi_);
    const int box = BoxSize();
    RECT tickBox = {cell.left + MulDiv(2, dpi, 96), cell.top + (cell.bottom - cell.top - box) / 2, 0, 0};
    tickBox.right = tickBox.left + box;
    tickBox.bottom = tickBox.top + box;
    DrawFrameControl(dc, &tickBox, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (item.itemData == 1 ? DFCS_CHECKED : 0));

    const std::wstring& text = shown_[item.itemID];
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    const int pad = MulDiv(1, dpi, 96);
    RECT label = {cell.left + TextLeft() - pad, cell.top, 0, cell.bottom};
    // The highlight covers the text and a small pad on either side, not the tick box, and ends at
    // the cell's right edge.
    label.right = std::min(cell.right, label.left + static_cast<LONG>(size.cx) + 2 * pad);
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    if (selected) FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textRect = {label.left + pad, cell.top, cell.right, cell.bottom};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &label);
}

bool Win32CheckList::OnTickBox(LPARAM point, int* index) const {
    const LRESULT hit = SendMessageW(list_, LB_ITEMFROMPOINT, 0, point);
    // The list box answers with the nearest item even for a point beside the items, so the cell's
    // own bounds are tested below.
    if (HIWORD(hit) != 0 || LOWORD(hit) >= shown_.size()) return false;
    RECT cell = {};
    if (SendMessageW(list_, LB_GETITEMRECT, LOWORD(hit), reinterpret_cast<LPARAM>(&cell)) == LB_ERR) return false;
    const int x = static_cast<short>(LOWORD(point));
    const int y = static_cast<short>(HIWORD(point));
    if (x < cell.left || x >= cell.left + TextLeft() || y < cell.top || y >= cell.bottom) return false;
    *index = LOWORD(hit);
    return true;
}

void Win32CheckList::Toggle(int index) {
    const bool ticked = SendMessageW(list_, LB_GETITEMDATA, static_cast<WPARAM>(index), 0) == 1;
    SendMessageW(list_, LB_SETITEMDATA, static_cast<WPARAM>(index), ticked ? 0 : 1);
    RECT cell = {};
    // No erase is needed, as Draw fills the whole cell.
    if (SendMessageW(list_, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell)) != LB_ERR)
        InvalidateRect(list_, &cell, FALSE);
}

void Win32CheckList::TypeAhead(wchar_t typed, LONG time) {
    // The message clock can wrap round, so a time before the last one also starts a new search.
    if (time - lastTyped_ > kTypeAheadMs || time < lastTyped_) typed_.clear();
    lastTyped_ = time;
    const auto caret = static_cast<int>(SendMessageW(list_, LB_GETCARETINDEX, 0, 0));
    const int count = static_cast<int>(shown_.size());
    // A space during a running search belongs to the code searched for; otherwise it ticks or
    // unticks the current item.
    if (typed == L' ' && typed_.empty()) {
        if (caret >= 0 && caret < count) Toggle(caret);
        return;
    }
    if (typed < 0x20 || count == 0) return;  // Enter, Escape, Backspace, Tab
    typed_ += typed;
    // A first character looks past the current item, so that typing it
    // again goes on to the next code that starts with it.
    const int start = std::max(0, caret) + (typed_.size() == 1 ? 1 : 0);
    // With 5 items and the current one at 3, a first character tries 4, 0, 1, 2, 3. A further
    // character starts at 3 and stays there while that item still matches. Without a match the
    // selection does not move.
    for (int step = 0; step < count; ++step) {
        const int index = (start + step) % count;
        if (StartsWithIgnoringCase(shown_[static_cast<std::size_t>(index)], typed_)) {
            SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
            return;
        }
    }
}

LRESULT Win32CheckList::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int index = -1;
        // Tested before the list box handles the click, which may scroll the clicked item into
        // view and so move it from under the point.
        const bool onTickBox = OnTickBox(lParam, &index);
        const LRESULT result = DefSubclassProc(list_, message, wParam, lParam);
        if (onTickBox) Toggle(index);
        return result;
    }
    case WM_CHAR:
        TypeAhead(static_cast<wchar_t>(wParam), GetMessageTime());
        // Not passed on, or the list box would run its own search by character as well.
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(list_, Subclass, 0);
        break;
    }
    return DefSubclassProc(list_, message, wParam, lParam);
}

LRESULT CALLBACK Win32CheckList::Subclass(HWND, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    return reinterpret_cast<Win32CheckList*>(self)->OnMessage(message, wParam, lParam);
}

}  // namespace vardeck
