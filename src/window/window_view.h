#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vardeck {

// The top-level items of the menu bar, left to right. "None" and "All" are
// always shown inside "Check".
enum class MenuItem { DataBase1, SelectUnits1, CheckAll1, Restore1 };

// What gets the hourglass: the check list (a load) or the whole window (a run, a restore).
enum class CursorOwner { List, Window };

// All the window logic (TForm1) knows of a window. A view is the widgets of
// one toolkit: it builds them as the window's definition says (caption, size,
// font, menu bar with every top-level item hidden, an empty check list, one
// status panel), does what it is told here, and hands the user's commands to
// TForm1::Run. It decides nothing itself.
//
// Texts are UTF-8 (the program's own are ASCII); unit codes are bytes. Nothing here may throw but
// where it says so; every call comes on the thread the view runs its events on.
class WindowView {
public:
    virtual ~WindowView() = default;

    // Shows or hides a top-level menu item; a hidden item takes no command.
    virtual void ShowMenuItem(MenuItem item, bool shown) = 0;
    // Shows or hides the check list.
    virtual void ShowList(bool shown) = 0;

    // Replaces the check list's items by these unit codes, in this order (the
    // view never sorts), each with a tick box, none ticked. A code is its
    // exact bytes, as the database holds it: the view shows each so that it
    // reads whole and two codes never look alike (the Qt view writes a byte
    // outside printable ASCII as \xNN, as the command-line tool prints it);
    // the item's tooltip may show it again.
    virtual void FillList(const std::vector<std::string>& codes) = 0;
    // The tick of each item, first to last, as the user left them.
    virtual std::vector<bool> Ticks() const = 0;
    // Sets the tick of each item, first to last; `ticks` has one per item.
    virtual void SetTicks(const std::vector<bool>& ticks) = 0;

    // The one status panel.
    virtual void SetStatus(const std::string& text) = 0;

    // Gives the owner the hourglass, or back the cursor it had before. While
    // any hourglass is on, a long step works on the view's own thread: the
    // view keeps the window drawn between the steps (the file-system calls,
    // see PacedFileSystem) and takes no input meant for the window.
    virtual void SetWaitCursor(CursorOwner owner, bool waiting) = 0;
    // Draws the window now, with every change made so far, the cursor among
    // them, before a long step starts.
    virtual void RepaintNow() = 0;

    // A modal box centred on the screen, captioned with kApplicationTitle,
    // one OK button, wide enough to show its caption whole. ShowMessage has no
    // icon; ShowError, the default error handler's box, has the error icon.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    // The modal folder dialog, opened on `start`, with no way to create a
    // folder; gives the chosen folder, or `start` when the user cancels.
    virtual std::filesystem::path ChooseFolder(const std::filesystem::path& start) = 0;
};

}  // namespace vardeck
