/*
 * Keeps a menu bar in step with a table of shown flags: when a flag changes, the bar is emptied
 * and the shown items are appended again in a fixed order. A command id is turned back into its
 * top-level item, provided that item is on the bar.
 */
#include "app/win32/win32_menu_bar.h"

namespace vardeck {
namespace {

// The enumerator's value is a position in shown_, so it must stay within 0 to 3.
constexpr std::size_t Index(MenuItem item) { return static_cast<std::size_t>(item); }

}  // namespace

Win32MenuBar::Win32MenuBar() : bar_(CreateMenu()), check_(CreatePopupMenu()) {
    AppendMenuW(check_, MF_STRING, None1, L"None");
    AppendMenuW(check_, MF_STRING, All1, L"All");
}

Win32MenuBar::~Win32MenuBar() {
    // "Check" off the bar is no longer destroyed with it.
    if (!shown_[Index(MenuItem::CheckAll1)]) DestroyMenu(check_);
}

void Win32MenuBar::Show(MenuItem item, bool shown) {
    if (shown_[Index(item)] == shown) return;
    shown_[Index(item)] = shown;
    Rebuild();
}

std::optional<MenuItem> Win32MenuBar::Offering(UINT command) const {
    MenuItem item;
    switch (command) {
    case DataBase1: item = MenuItem::DataBase1; break;
    case SelectUnits1: item = MenuItem::SelectUnits1; break;
    // Both entries sit in the drop-down, so they stand for one top-level item.
    case None1:
    case All1: item = MenuItem::CheckAll1; break;
    case Restore1: item = MenuItem::Restore1; break;
    default: return std::nullopt;
    }
    if (!shown_[Index(item)]) return std::nullopt;
    return item;
}

void Win32MenuBar::Rebuild() {
    // Removed, not deleted: the drop-down of "Check" lives on.
    while (GetMenuItemCount(bar_) > 0) RemoveMenu(bar_, 0, MF_BYPOSITION);
    if (shown_[Index(MenuItem::DataBase1)]) AppendMenuW(bar_, MF_STRING, DataBase1, L"DataBase");
    if (shown_[Index(MenuItem::SelectUnits1)]) AppendMenuW(bar_, MF_STRING | MF_CHECKED, SelectUnits1, L"Go!");
    // With MF_POPUP the id parameter carries the submenu's handle.
    if (shown_[Index(MenuItem::CheckAll1)]) AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(check_), L"Check");
    if (shown_[Index(MenuItem::Restore1)]) AppendMenuW(bar_, MF_STRING, Restore1, L"Restore");
}

}  // namespace vardeck
