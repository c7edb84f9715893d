// The window's states after each of its events, and after each failure, and
// the order in which a long command shows that it works.
#include <gtest/gtest.h>

#include <functional>

#include "desk.h"
#include "support/bytes.h"
#include "support/held_lock.h"
#include "support/small_database.h"

namespace vardeck::test {
namespace {

// What the window shows once a course of commands has run.
struct Shows {
    Texts menu;
    bool listShown;
    Texts items;
    Texts ticked;
    std::string status;
    // A row that leaves out messages and errors still claims that none were shown, because both
    // are compared for each row.
    Texts messages = {};
    Texts errors = {};
};

// One course of events. Its site and desk are made anew, so a row may spoil files or the loaded
// model without touching the next.
struct Row {
    const char* after;
    bool databaseAtStart;                    // else started elsewhere, without one
    std::optional<StringList> advance;       // from the command line
    std::function<void(Site&, Desk&)> run;   // the commands, and what the world does meanwhile
    Shows shows;
};

const Texts kAll{"0003", "0012", "ab7C"};
const char* const kLoaded = "Data loaded. Select controllers to be deleted and click Go!";

void Show(Site&, Desk& desk) { desk.Run(&TForm1::FormShow); }

// The folder is queued before the click, since a click that finds none queued counts as a
// cancelled choice.
void LoadChosen(Site& site, Desk& desk) {
    Show(site, desk);
    desk.view.chosenFolders.push_back(site.data);
    desk.Run(&TForm1::DataBase1Click);
}

// Tick adds to the ticks already there, so units ticked from the command line are deleted along
// with those named here.
void Go(Desk& desk, const Texts& ticks) {
    desk.view.Tick(ticks);
    desk.Run(&TForm1::SelectUnits1Click);
}

TEST(Form1States, EachEventOfTheWindowLeavesTheMenuListTicksStatusAndCursorsAsDescribed) {
    // Codes from the command line match whatever their letter case, but are not padded: of AB7C,
    // 0012 and 12, the first ticks ab7C, the second 0012, and 12 ticks nothing. The ticks are then
    // read in the list's order, not in the order given.
    const Row rows[] = {
        {"window created", true, StringList{"0012"}, [](Site&, Desk&) {}, {{}, true, {}, {}, ""}},
        {"first show, no units.dir", false, StringList{"0012"}, Show, {{"DataBase"}, true, {}, {}, ""}},
        {"first show, units.dir found and loaded", true, StringList{"AB7C", "0012", "12"}, Show,
         {{"Go!", "Check"}, true, kAll, {"0012", "ab7C"}, ""}},
        {"DataBase, database found and loaded", false, StringList{"0012"}, LoadChosen,
         {{"Go!", "Check", "Restore"}, true, kAll, {}, kLoaded}},
        {"DataBase, Database not found!", false, {},
         [](Site& site, Desk& desk) {
             Show(site, desk);
             desk.view.chosenFolders.push_back(site.scratch.root());
             desk.Run(&TForm1::DataBase1Click);
         },
         {{"DataBase"}, true, {}, {}, "", {"Database not found!"}}},
        {"DataBase cancelled: the start folder is tested again", false, {},
         [](Site& site, Desk& desk) {
             Show(site, desk);
             // With no folder queued, the desk falls back on the folder it started in. That one
             // has no database here, so the message is the same as for a wrong choice.
             desk.Run(&TForm1::DataBase1Click);
         },
         {{"DataBase"}, true, {}, {}, "", {"Database not found!"}}},
        {"All", true, StringList{"0012"},
         [](Site& site, Desk& desk) {
             Show(site, desk);
             desk.Run(&TForm1::All1Click);
         },
         {{"Go!", "Check"}, true, kAll, kAll, ""}},
        {"None", true, StringList{"0012"},
         [](Site& site, Desk& desk) {
             Show(site, desk);
             // All comes first so that None has three ticks to clear, not just the one from the
             // command line.
             desk.Run(&TForm1::All1Click);
             desk.Run(&TForm1::None1Click);
         },
         {{"Go!", "Check"}, true, kAll, {}, ""}},
        {"Go! with nothing ticked", true, {},
         [](Site& site, Desk& desk) {
             Show(site, desk);
             desk.Run(&TForm1::SelectUnits1Click);
         },
         {{"Go!", "Check"}, true, kAll, {}, "", {"Check one or more intersections!"}}},
        {"Go! completed", true, {},
         [](Site& site, Desk& desk) {
             Show(site, desk);
             // Ticked in reverse on purpose: the items left afterwards are 0012, ab7C, in the
             // list's order.
             Go(desk, {"ab7C", "0012"});
         },
         {{"Restore"}, false, {"0012", "ab7C"}, {}, "Done!"}},
        {"Restore completed, database found at start", true, {},
         [](Site& site, Desk& desk) {
             Show(site, desk);
             Go(desk, {"0012"});
             // With the database found at start, Restore leaves an empty menu and the list hidden.
             // The next two rows show that a chosen database gets Go! and Check back and can go
             // on.
             desk.Run(&TForm1::Restore1Click);
         },
         {{}, false, {"0012"}, {}, "Done"}},
        {"Restore completed, database chosen", false, {},
         [](Site& site, Desk& desk) {
             LoadChosen(site, desk);
             // No Go! came before this Restore, so the list is still whole and shown, and the tick
             // on 0003 outlives the command.
             desk.view.Tick({"0003"});
             desk.Run(&TForm1::Restore1Click);
         },
         {{"Go!", "Check"}, true, kAll, {"0003"}, "Done"}},
        {"Go! after a Restore, database chosen", false, {},
         [](Site& site, Desk& desk) {
             LoadChosen(site, desk);
             desk.Run(&TForm1::Restore1Click);
             Go(desk, {"0003"});
         },
         {{"Restore"}, false, {"0003"}, {}, "Done!"}},

        // Failures: what was done stays done, the cursor comes back.
        {"first show, the load fails", true, StringList{"0012"},
         [](Site& site, Desk& desk) {
             // Spoiled after the desk is made but before the first show, because it is the show
             // that reads units.dir.
             WriteBytes(site.data / "units.dir", CountedFile(16, Text("0012")));
             Show(site, desk);
         },
         {{}, true, {}, {}, "", {}, {"Units.dir."}}},
        {"DataBase, the load fails", false, {},
         [](Site& site, Desk& desk) {
             // The first show looks elsewhere and never meets this file, so the failure belongs to
             // the click. The status keeps the text set before the work.
             WriteBytes(site.data / "units.dir", CountedFile(-8, {}));
             LoadChosen(site, desk);
         },
         {{"DataBase"}, true, {}, {}, "Loading database...", {}, {"Units.dir."}}},
        {"Go!, the dependents cannot be resolved", true, {},
         [](Site& site, Desk& desk) {
             Show(site, desk);
             // The owners can be shortened only once the show has loaded them. Index 1 is then the
             // first one missing, which the error text names.
             desk.ws.model.DetOwners.Delete(1);  // fewer owners than detectors
             Go(desk, {"0012"});
             // Selection is filled before the dependents are resolved, so it holds the unit even
             // though the window still looks as it did before the click.
             EXPECT_EQ(desk.form.Selection, StringList{"0012"});
         },
         {{"Go!", "Check"}, true, kAll, {"0012"}, "", {}, {"List index out of bounds (1)"}}},
        {"Go!, the run fails after its first change, database found at start", true, {},
         [](Site& site, Desk& desk) {
             Show(site, desk);
             // Set after the show, so that the load is over and the fault meets the run's own
             // write of units.dir.
             desk.faults.FailEvery(CallKind::WriteFile, "units.dir", Fault::WriteError);
             Go(desk, {"0012"});
         },
         {{}, false, {"0012"}, {}, "deleteing...", {}, {"Units.dir."}}},
        {"Go!, the run fails after its first change, database chosen", false, {},
         [](Site& site, Desk& desk) {
             LoadChosen(site, desk);
             // The same fault as in the row above. Only the way the database was found differs,
             // and with it whether Restore is offered after the failure.
             desk.faults.FailEvery(CallKind::WriteFile, "units.dir", Fault::WriteError);
             Go(desk, {"0012"});
         },
         {{"Restore"}, false, {"0012"}, {}, "deleteing...", {}, {"Units.dir."}}},
        {"Restore fails", true, {},
         [](Site& site, Desk& desk) {
             Show(site, desk);
             Go(desk, {"0012"});
             // Taken after Go!, which must itself rewrite units.dir, and held until the lambda
             // ends, so that it covers the whole Restore.
             const HeldLock otherProcess(site.data / "units.dir");
             desk.Run(&TForm1::Restore1Click);
         },
         {{}, false, {"0012"}, {}, "Restoring", {}, {"Could not restore units.dir."}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.after);
        Site site;
        Desk desk(row.databaseAtStart ? site.data : site.elsewhere, row.advance);
        row.run(site, desk);

        const FakeView& view = desk.view;
        const Shows& shows = row.shows;
        EXPECT_EQ(view.Menu(), shows.menu);
        EXPECT_EQ(view.listShown, shows.listShown);
        EXPECT_EQ(view.items, shows.items);
        EXPECT_EQ(view.Ticked(), shows.ticked);
        EXPECT_EQ(view.status, shows.status);
        EXPECT_EQ(view.messages, shows.messages);
        EXPECT_EQ(view.errors, shows.errors);
        // Shows has no field for the two hourglasses: whatever the course, neither may be left on,
        // even after a failure.
        EXPECT_FALSE(view.listWaits);
        EXPECT_FALSE(view.windowWaits);
        // The logic's own account of the window is the view's.
        const WindowState& state = desk.form.State();
        EXPECT_EQ(view.menu, state.menu);
        EXPECT_EQ(view.status, state.status);
        EXPECT_EQ(view.listShown, state.listShown);
    }
}

TEST(Form1States, GoDeletesTheTickedUnitsInTheListsOrderAndKeepsTheirBytes) {
    Site site;
    // The length is needed: without it the string would end at the leading zero byte and be empty.
    // The escape \x01 stops at Z, which is no hex digit, so the code is the bytes 0, 1, Z and 9.
    const std::string odd("\0\x01Z9", 4);
    // Written out of order, so that the order of the list cannot come from the file.
    DatabaseBuilder(site.data).units({{"b001", "0001"}, {odd, "0001"}, {"A002", "0001"}}).structs({}).dets({}).links({});
    Desk desk(site.data, StringList{"a002"});
    desk.Run(&TForm1::FormShow);
    EXPECT_EQ(desk.view.items, (Texts{"\\x00\\x01Z9", "A002", "b001"}));

    Go(desk, {"\\x00\\x01Z9", "b001"});
    // Three units although two were ticked by hand: a002 from the command line ticked A002.
    // Selection holds the raw bytes of the odd code, not the escaped text the list shows, and A002
    // in the file's own letter case.
    EXPECT_EQ(desk.form.Selection, (StringList{odd, "A002", "b001"}));
    EXPECT_EQ(desk.view.status, "Done!");
    EXPECT_EQ(ReadBytes(site.data / "units.dir"), RecordFile({}));
}

// Cursor, status, repaint, work, status, cursor: the text and the hourglass
// are on the screen before the work starts, and the cursor comes back after it.
TEST(Form1States, LongCommandsShowTheirTextAndHourglassBeforeTheWork) {
    Site site;
    {
        Desk desk(site.elsewhere);
        desk.Run(&TForm1::FormShow);
        desk.view.chosenFolders.push_back(site.data);
        // Cleared so that the log holds the click alone, without the first show.
        desk.view.log.clear();
        desk.Run(&TForm1::DataBase1Click);
        // Loading puts the hourglass on the list, while Go! and Restore put it on the whole
        // window. The first work entry comes before the hourglass; the one after the repaint is
        // what the text announces.
        EXPECT_EQ(desk.view.log, (Texts{"work", "wait list", "status Loading database...", "repaint", "work", "cursor back list",
                                        "status Data loaded. Select controllers to be deleted and click Go!"}));
    }
    Desk desk(site.data);
    desk.Run(&TForm1::FormShow);
    desk.view.log.clear();
    Go(desk, {"0012"});
    EXPECT_EQ(desk.view.log,
              (Texts{"wait window", "status deleteing...", "repaint", "work", "cursor back window", "status Done!"}));
    desk.view.log.clear();
    desk.Run(&TForm1::Restore1Click);
    // Restore sets its last status before the cursor comes back, the other way round from Go! and
    // the load, so the order of these two entries matters here.
    EXPECT_EQ(desk.view.log,
              (Texts{"wait window", "status Restoring", "repaint", "work", "status Done", "cursor back window"}));
}

}  // namespace
}  // namespace vardeck::test
