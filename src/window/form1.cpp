/*
 * Carries out the window's commands and can undo their effect on the window. The small setters
 * record in state_ what they tell the view, so a handler can copy state_ first and GiveBack can
 * replay the copy when a command is refused before changing anything. Ticks live in the view alone
 * and are fetched separately. Long steps set the hourglass and status, repaint, and only then
 * start; failures a handler doesn't settle itself escape to Run, which shows them.
 */
#include "window/form1.h"

#include <unordered_set>
#include <utility>

#include "db/check_list.h"
#include "db/failure.h"
#include "db/loaders.h"
#include "db/names.h"
#include "db/printable_text.h"
#include "deletion/deletion.h"
#include "files/backup.h"
#include "platform/folder_session.h"
#include "window/default_error_handler.h"

namespace vardeck {

namespace {

// FormCreate hides and GiveBack restores exactly the items listed here, so a new menu item must be
// added here as well as to the size of WindowState::menu.
constexpr MenuItem kMenuItems[] = {MenuItem::DataBase1, MenuItem::SelectUnits1, MenuItem::CheckAll1, MenuItem::Restore1};

}  // namespace

TForm1::WaitCursor::WaitCursor(TForm1& form, CursorOwner owner) : form_(form), owner_(owner) {
    form_.SetWaitCursor(owner_, true);
}

void TForm1::WaitCursor::GiveBack() {
    // A handler may call this before the scope ends; the destructor's second call then does
    // nothing.
    if (!waiting_) return;
    waiting_ = false;
    form_.SetWaitCursor(owner_, false);
}

TForm1::TForm1(Workspace& ws, WindowView& view) : ws_(ws), view_(view) { FormCreate(); }

void TForm1::Run(void (TForm1::*handler)()) noexcept {
    RunHandler(view_, [this, handler] { (this->*handler)(); });
}

void TForm1::ShowMenuItem(MenuItem item, bool shown) {
    state_.menu[static_cast<std::size_t>(item)] = shown;
    view_.ShowMenuItem(item, shown);
}

void TForm1::ShowList(bool shown) {
    state_.listShown = shown;
    view_.ShowList(shown);
}

void TForm1::FillList(std::vector<UnitCode> codes) {
    state_.items = std::move(codes);
    view_.FillList(state_.items);
}

void TForm1::SetStatus(std::string text) {
    // The view gets the text before the move, which leaves the string with unspecified contents.
    view_.SetStatus(text);
    state_.status = std::move(text);
}

void TForm1::SetWaitCursor(CursorOwner owner, bool waiting) {
    (owner == CursorOwner::List ? state_.listWaits : state_.windowWaits) = waiting;
    view_.SetWaitCursor(owner, waiting);
}

void TForm1::ListActiveUnits() { FillList(CheckListOrder(ws_.model.ActiveUnits.value_or(StringList{}))); }

void TForm1::LoadUnderHourglass() {
    const WaitCursor wait(*this, CursorOwner::List);
    SetStatus("Loading database...");
    // The hourglass and the text reach the screen, and the window is drawn
    // where a dialog was, before the load starts.
    view_.RepaintNow();
    LoadDatabase(ws_.database, ws_.messages, ws_.model);
}

StringList TForm1::TickedCodes() const {
    const std::vector<bool> ticks = view_.Ticks();
    StringList ticked;
    // Ticks match items by position; should the two lengths differ, the surplus of the longer is
    // ignored.
    for (std::size_t i = 0; i < state_.items.size() && i < ticks.size(); ++i)
        if (ticks[i]) ticked.Add(state_.items[i]);
    return ticked;
}

void TForm1::FormCreate() {
    DatabaseLoaded = false;
    // A fresh state_ alone would not reach the view, so the setters below bring both to the same
    // start.
    state_ = WindowState{};
    // The menu bar stays empty until the window is first shown.
    for (MenuItem item : kMenuItems) ShowMenuItem(item, false);
    FillList({});
    ShowList(true);
    SetStatus("");
}

void TForm1::FormShow() {
    if (!DatabaseLoaded) {
        {
            const FolderSession session(ws_.fs());  // the folder as it is now
            if (!ws_.fs().FileExists(names::UnitsDir(ws_.database))) {
                ShowMenuItem(MenuItem::DataBase1, true);
                return;  // the advance ticks have nothing to apply to
            }
        }
        LoadDatabase(ws_.database, ws_.messages, ws_.model);
        ShowMenuItem(MenuItem::SelectUnits1, true);
        ShowMenuItem(MenuItem::CheckAll1, true);
        ListActiveUnits();
    }
    if (!Selection) return;
    std::vector<bool> ticks = view_.Ticks();
    // TickCodes gives positions in items, so ticks needs an entry for each. Ticks already set are
    // kept.
    ticks.resize(state_.items.size());
    for (std::size_t item : TickCodes(state_.items, Selection->Items()).items) ticks[item] = true;
    view_.SetTicks(ticks);
}

void TForm1::DataBase1Click() {
    const std::filesystem::path folder = view_.ChooseFolder(ws_.database.path());
    {
        const FolderSession session(ws_.fs());
        if (!ws_.fs().FileExists(names::UnitsDir(DatabaseFolder(ws_.fs(), folder)))) {
            view_.ShowMessage("Database not found!");
            return;
        }
        // The folder is checked before the move, so a refused one leaves the database where it
        // was.
        ws_.database.MoveTo(folder);
    }
    // If the load throws, the rest is skipped: the menu and DatabaseLoaded change only after a
    // success.
    LoadUnderHourglass();
    SetStatus("Data loaded. Select controllers to be deleted and click Go!");
    ListActiveUnits();
    ShowMenuItem(MenuItem::SelectUnits1, true);
    ShowMenuItem(MenuItem::CheckAll1, true);
    ShowMenuItem(MenuItem::DataBase1, false);
    ShowMenuItem(MenuItem::Restore1, true);
    DatabaseLoaded = true;
}

void TForm1::None1Click() { view_.SetTicks(std::vector<bool>(state_.items.size(), false)); }

void TForm1::All1Click() { view_.SetTicks(std::vector<bool>(state_.items.size(), true)); }

void TForm1::SelectUnits1Click() {
    // Fetched while the view still shows the full list, since these ticks belong to the old items.
    std::vector<bool> ticks = view_.Ticks();
    Selection = TickedCodes();  // in the list's order
    if (Selection->Empty()) {
        view_.ShowMessage("Check one or more intersections!");
        return;
    }
    // Resolved before the window is touched, so a failure here leaves list, menu and status as
    // they were.
    const RunFootprint run = ResolveDependents(*Selection, ws_.model);

    const Before before{state_, std::move(ticks)};
    FillList(Selection->Items());
    ShowMenuItem(MenuItem::SelectUnits1, false);
    ShowMenuItem(MenuItem::CheckAll1, false);
    ShowList(false);  // for good, once the run has changed anything
    try {
        const WaitCursor wait(*this, CursorOwner::Window);
        SetStatus("deleteing...");
        view_.RepaintNow();  // the emptied window and the text are drawn before the long step
        RunDeletion(run, ws_);
    } catch (const RunStopped& stopped) {
        // Once something has changed, the list stays hidden and Run shows the error. Otherwise the
        // window is given back, after a reload if the model was stale. The hourglass is already
        // gone here, as leaving the try block destroyed wait.
        if (stopped.changed != RunStopped::Changed::Nothing) throw;
        if (!stopped.staleModel.empty()) {
            GiveBackReloaded(before, stopped.staleModel);
            return;
        }
        GiveBack(before);
        view_.ShowError(ErrorBoxText(stopped.what()));
        return;
    }
    SetStatus("Done!");
    ShowMenuItem(MenuItem::Restore1, true);
}

void TForm1::Restore1Click() {
    // No ticks are kept because restoring doesn't alter the list.
    const Before before{state_, std::nullopt};
    ShowMenuItem(MenuItem::Restore1, false);
    WaitCursor wait(*this, CursorOwner::Window);
    SetStatus("Restoring");
    view_.RepaintNow();
    try {
        RestoreBackup(ws_.backup());
    } catch (const Refusal& refusal) {
        // wait lives outside the try block, so without this call the error box would open under
        // the hourglass.
        wait.GiveBack();
        GiveBack(before);
        view_.ShowError(ErrorBoxText(refusal.what()));
        return;
    }
    SetStatus("Done");
}

// A command refused before its first change leaves the window as it found it.
void TForm1::GiveBack(const Before& before) {
    if (before.ticks) {
        // "Go!" cut the list to the ticked units: with two of five ticked, all five are filled in
        // again. This must come before SetTicks, whose entries go by position in the full list.
        if (state_.items != before.state.items) FillList(before.state.items);
        view_.SetTicks(*before.ticks);
    }
    ShowList(before.state.listShown);
    for (MenuItem item : kMenuItems) ShowMenuItem(item, before.state.Shown(item));
    SetStatus(before.state.status);
}

// The list is loaded again from the folder as it is now, as "DataBase" loads
// it; the units still in service keep their ticks, and the box says why.
void TForm1::GiveBackReloaded(const Before& before, const std::string& changed) {
    // Emptied before the load, so that a failed one leaves no outdated codes to tick.
    FillList({});
    ShowList(true);
    try {
        LoadUnderHourglass();
    } catch (...) {
        // Nothing is left to delete from: the window offers to load again.
        ShowMenuItem(MenuItem::DataBase1, true);
        DatabaseLoaded = false;
        // Two boxes follow: this one says what changed, then the rethrown failure reaches Run,
        // which says why the load failed.
        view_.ShowError(changed + ".");
        throw;
    }
    ListActiveUnits();
    // Matched by code, as positions may shift: with 0001 and 0003 ticked, a reloaded list of 0002
    // and 0003 gets only its second entry ticked.
    std::unordered_set<UnitCode> ticked(Selection->Items().begin(), Selection->Items().end());
    std::vector<bool> ticks;
    ticks.reserve(state_.items.size());
    for (const UnitCode& code : state_.items) ticks.push_back(ticked.count(code) > 0);

    // With the new items in the copy, GiveBack finds the list unchanged and doesn't refill it, but
    // still sets the new ticks and the earlier menu and status.
    Before reloaded = before;
    reloaded.state.items = state_.items;
    reloaded.ticks = std::move(ticks);
    GiveBack(reloaded);
    view_.ShowError(changed + ". It was loaded again; check the ticked units and choose Go! again.");
}

}  // namespace vardeck
