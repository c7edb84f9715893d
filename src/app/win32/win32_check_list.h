#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vardeck {

// CB, the multi-column check list of unit codes: an owner-drawn list box
// whose items flow down, then across eight columns of equal width, each item
// with a tick box. A column is never narrower than the widest code with its
// tick box, so no code is cut short; where the codes do not fit in eight,
// the list scrolls sideways. The items come in the order given (the window's
// logic sorts them). Each item keeps its tick as its item data (1 ticked,
// 0 not), where tests read it.
//
// A click on an item's tick box or the space bar ticks or unticks it; typing
// a code's first characters moves to the first code that starts with them,
// without regard to letter case.
class Win32CheckList {
public:
    static constexpr int kColumns = 8;
    static constexpr int kItemHeight = 13;  // pixels at 96 dpi

    static int ItemHeightAt(UINT dpi) { return MulDiv(kItemHeight, static_cast<int>(dpi), 96); }

    Win32CheckList(HWND parent, int id, UINT dpi);
    Win32CheckList(const Win32CheckList&) = delete;
    Win32CheckList& operator=(const Win32CheckList&) = delete;

    HWND Handle() const { return list_; }

    // Replaces the items by these codes (their bytes), none ticked.
    void Fill(const std::vector<std::string>& codes);
    std::vector<bool> Ticks() const;
    // One tick per item, first to last.
    void SetTicks(const std::vector<bool>& ticks);

    // The font and the monitor's dpi, at start and after a change of monitor.
    void SetFont(HFONT font, UINT dpi);
    // Fits the columns to the list's width; after every resize.
    void FitColumns();

    // The parent passes on WM_DRAWITEM for the list.
    void Draw(const DRAWITEMSTRUCT& item) const;

private:
    static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnTickBox(LPARAM point, int* index) const;
    void Toggle(int index);
    void TypeAhead(wchar_t typed, LONG time);
    int BoxSize() const;
    int TextLeft() const;
    void MeasureWidest();

    HWND list_;
    UINT dpi_;
    HFONT font_ = nullptr;
    std::vector<std::wstring> shown_;  // the item texts, for drawing, measuring and finding
    int widestText_ = 0;
    std::wstring typed_;  // the characters typed so far to find an item
    LONG lastTyped_ = 0;
};

}  // namespace vardeck
