#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "db/database_model.h"
#include "db/string_list.h"
#include "deletion/workspace.h"
#include "window/window_view.h"

namespace vardeck {

// What the window shows, as TForm1 last told its view. The ticks are the
// view's: the user sets them there.
struct WindowState {
    std::array<bool, 4> menu{};   // by MenuItem: shown on the bar
    bool listShown = true;
    std::vector<UnitCode> items;  // the check list's codes, in the order shown
    std::string status;
    bool listWaits = false;       // the check list has the hourglass
    bool windowWaits = false;     // the whole window has it

    bool Shown(MenuItem item) const { return menu[static_cast<std::size_t>(item)]; }
};

// The main window's logic, the same under every toolkit: its state, its
// commands with their steps and texts, the default error handler. It drives
// a WindowView and knows nothing else of a window. Every handler runs to its
// end on the view's thread; the view hands each command to Run.
class TForm1 {
public:
    // FormCreate runs.
    TForm1(Workspace& ws, WindowView& view);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The handlers, named after their controls and events. They may throw.
    void FormCreate();
    void FormShow();          // the view calls it on the window's first show
    void DataBase1Click();    // "DataBase"
    void None1Click();        // "None" under "Check"
    void All1Click();         // "All" under "Check"
    void SelectUnits1Click(); // "Go!"
    void Restore1Click();     // "Restore"

    // The default error handler: runs one handler; a failure escaping it is
    // shown in the error box and the window goes on.
    void Run(void (TForm1::*handler)()) noexcept;

    const WindowState& State() const { return state_; }

    // Set by a successful "DataBase"; read by FormShow.
    bool DatabaseLoaded = false;
    // The codes the command line ticks in advance, then the units "Go!" deletes.
    std::optional<StringList> Selection;

private:
    // What a refused command gives back.
    struct Before {
        WindowState state;
        std::optional<std::vector<bool>> ticks;  // where the command changed the list
    };

    // Gives the owner the hourglass for the length of a long step and its
    // cursor back, also when the step fails.
    class WaitCursor {
    public:
        WaitCursor(TForm1& form, CursorOwner owner);
        ~WaitCursor() { GiveBack(); }
        WaitCursor(const WaitCursor&) = delete;
        WaitCursor& operator=(const WaitCursor&) = delete;
        void GiveBack();

    private:
        TForm1& form_;
        CursorOwner owner_;
        bool waiting_ = true;
    };

    void ShowMenuItem(MenuItem item, bool shown);
    void ShowList(bool shown);
    void FillList(std::vector<UnitCode> codes);
    void SetStatus(std::string text);
    void SetWaitCursor(CursorOwner owner, bool waiting);

    // The list filled with the units in service.
    void ListActiveUnits();
    // Loads the database under the check list's hourglass and "Loading database...".
    void LoadUnderHourglass();
    StringList TickedCodes() const;
    void GiveBack(const Before& before);
    void GiveBackReloaded(const Before& before, const std::string& changed);

    Workspace& ws_;
    WindowView& view_;
    WindowState state_;
};

}  // namespace vardeck
