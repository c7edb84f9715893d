#pragma once

#include <windows.h>

#include <array>
#include <optional>

#include "window/window_view.h"

namespace vardeck {

// MainMenu1: "DataBase", "Go!" (with its check mark), "Check" with "None" and
// "All", "Restore", left to right, none with a shortcut or an access letter.
// A hidden top-level item is taken off the bar (Windows has no hidden menu
// items) and put back in its place when shown.
class Win32MenuBar {
public:
    // The command ids of the items.
    enum Command : UINT { DataBase1 = 201, SelectUnits1, None1, All1, Restore1 };

    // Every top-level item hidden: the bar is empty.
    Win32MenuBar();
    ~Win32MenuBar();
    Win32MenuBar(const Win32MenuBar&) = delete;
    Win32MenuBar& operator=(const Win32MenuBar&) = delete;

    // The bar; the window it is given to owns it from then on.
    HMENU Handle() const { return bar_; }

    void Show(MenuItem item, bool shown);
    // The item a command comes from, when it is on the bar now; a hidden
    // item takes no command.
    std::optional<MenuItem> Offering(UINT command) const;

private:
    void Rebuild();

    HMENU bar_;
    HMENU check_;  // the drop-down of "Check"
    std::array<bool, 4> shown_{};
};

}  // namespace vardeck
