// A "Go!" or "Restore" refused before it changed anything gives the window
// back as it was; a model the folder no longer matches is loaded again first.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "db/loaders.h"
#include "deletion/deletion.h"
#include "desk.h"
#include "support/bytes.h"
#include "support/small_database.h"

namespace vardeck::test {
namespace {

// What the view shows, compared whole.
struct Window {
    Texts menu;
    bool listShown;
    Texts items;
    Texts ticked;
    std::string status;
    bool operator==(const Window&) const = default;
};

// Lets a failed comparison print both windows in readable form.
std::ostream& operator<<(std::ostream& out, const Window& w) {
    out << "menu:";
    for (const auto& m : w.menu) out << " " << m;
    out << " | list " << (w.listShown ? "shown" : "hidden") << ":";
    for (const auto& i : w.items) out << " " << i;
    out << " | ticked:";
    for (const auto& t : w.ticked) out << " " << t;
    return out << " | status \"" << w.status << "\"";
}

// Cursors, messages and error boxes are not part of the comparison, so the tests check those they
// need separately.
Window Seen(const FakeView& view) { return {view.Menu(), view.listShown, view.items, view.Ticked(), view.status}; }

// Another run of the program (the command-line tool) on the same folder.
struct OtherRun {
    // Shares only the folder with the desk under test: its messages go to a view of its own, and
    // its model has to be loaded separately.
    explicit OtherRun(const std::filesystem::path& data) : ws(fs, messages, data) {}
    test::NativeFileSystem fs;
    FakeView quiet;
    ViewMessageSink messages{quiet};
    Workspace ws;
};

struct Refusal {
    const char* what;
    // False starts the desk in the folder without a database and picks the database through the
    // folder dialog instead.
    bool databaseAtStart;
    // Makes the world refuse the command; what it returns lives until the command is over.
    std::function<std::shared_ptr<void>(Site&, Desk&)> arrange;
    std::string error;  // starts the box's text
};

// Each case ticks two units, spoils one condition, presses Go! and expects one error box, with the
// window and the database files as they were just before.
TEST(Form1Refusals, AGoRefusedBeforeItsFirstChangeGivesTheWindowBack) {
    const Refusal refusals[] = {
        {"the folder in use by another run", true,
         [](Site& site, Desk&) -> std::shared_ptr<void> {
             // Static, so that the file system the lock was taken through is still there after
             // this lambda has returned and the test holds the lock.
             static test::NativeFileSystem other;
             return DatabaseFolder(other, site.data).LockForChanges();
         },
         "The database folder is in use by another run of Vardeck-Delete"},
        {"two names that differ only in letter case", false,
         [](Site& site, Desk&) -> std::shared_ptr<void> {
             // On a disk that tells letter case apart this is a second file beside det00012.dta.
             WriteBytes(site.data / "DET00012.dta", Text("twin"));
             return nullptr;
         },
         "det00012.dta"},
        {"no room to restore what the run deletes", true,
         [](Site&, Desk& desk) -> std::shared_ptr<void> {
             // Only the answer about free space changes; the real disk still takes writes.
             desk.disk.room = 0;
             return nullptr;
         },
         "Not enough free space on the disk to restore"},
        {"a backup copy that cannot be made", true,
         [](Site&, Desk& desk) -> std::shared_ptr<void> {
             desk.faults.FailEvery(CallKind::CopyFile, "det00012.dta", Fault::CopyFails);
             return nullptr;
         },
         "det00012.dta"},
        {"a backup folder that cannot be created", false,
         [](Site& site, Desk&) -> std::shared_ptr<void> {
             WriteBytes(site.data / "restore", Text("a file where the backup folder goes"));
             return nullptr;
         },
         "Cannot create the backup folder restore."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // A fresh site and desk for each case keep one case's files and armed faults out of the
        // next.
        Site site;
        Desk desk(refusal.databaseAtStart ? site.data : site.elsewhere);
        desk.Run(&TForm1::FormShow);
        if (!refusal.databaseAtStart) {
            desk.view.chosenFolders.push_back(site.data);
            desk.Run(&TForm1::DataBase1Click);
        }
        desk.view.Tick({"0012", "ab7C"});
        const Window before = Seen(desk.view);
        // Kept in a variable to the end of the round: a lock dropped at once would no longer
        // refuse the Go! below.
        const std::shared_ptr<void> world = refusal.arrange(site, desk);
        // Taken after the arranging, so files a case adds are on both sides of the comparison.
        // What the refused run leaves in the backup folder does not count.
        const TreeSnapshot files = WithoutBackup(Snapshot(site.data));

        desk.Run(&TForm1::SelectUnits1Click);
        EXPECT_EQ(Seen(desk.view), before);
        EXPECT_FALSE(desk.view.windowWaits);
        // Stops the test here if there is no box, since the next line reads the first one.
        ASSERT_EQ(desk.view.errors.size(), 1u);
        // Looked for anywhere in the text, as some cases name only the file.
        EXPECT_NE(desk.view.errors[0].find(refusal.error), std::string::npos) << desk.view.errors[0];
        EXPECT_EQ(WithoutBackup(Snapshot(site.data)), files);
    }
}

TEST(Form1Refusals, AGoFromAStaleListLoadsItAgainKeepingTheTicksOfUnitsStillInServiceAndTheNextGoDeletes) {
    Site site;
    Desk desk(site.data);
    desk.Run(&TForm1::FormShow);
    desk.view.Tick({"0003", "ab7C"});
    {
        // The block ends the other run, with whatever it still holds, before the desk's own Go!.
        OtherRun other(site.data);
        LoadDatabase(other.ws.database, other.messages, other.ws.model);
        DeleteUnits(StringList{"0003"}, other.ws);
    }
    // Forgets the first load, so the search below can only find the load made by Go!.
    desk.view.log.clear();
    desk.Run(&TForm1::SelectUnits1Click);

    EXPECT_EQ(desk.view.errors, Texts{"The database has changed since it was loaded (units.dir). It was loaded again; "
                                      "check the ticked units and choose Go! again."});
    // 0003 has gone with its tick, while ab7C is still in service and keeps its own.
    EXPECT_EQ(Seen(desk.view), (Window{{"Go!", "Check"}, true, {"0012", "ab7C"}, {"ab7C"}, ""}));
    EXPECT_FALSE(desk.view.listWaits);
    EXPECT_FALSE(desk.view.windowWaits);
    // Loaded again as "DataBase" loads, before the box says so.
    const Texts reload{"wait list", "status Loading database...", "repaint", "work", "cursor back list"};
    // The five entries must follow each other directly. The view logs a run of steps as a single
    // "work", so their number does not matter.
    EXPECT_NE(std::search(desk.view.log.begin(), desk.view.log.end(), reload.begin(), reload.end()), desk.view.log.end());
    EXPECT_EQ(desk.view.log.back(), "error box " + desk.view.errors[0]);

    // Nothing is ticked again in between: the kept tick alone must be enough to delete ab7C.
    desk.Run(&TForm1::SelectUnits1Click);
    EXPECT_EQ(desk.view.errors.size(), 1u);
    EXPECT_EQ(desk.view.status, "Done!");
    // Detector 7 belongs to the deleted ab7C, detector 12 to 0012, which stays.
    EXPECT_FALSE(std::filesystem::exists(site.data / "det00007.dta"));
    EXPECT_TRUE(std::filesystem::exists(site.data / "det00012.dta"));
}

// The restore changed files the list was loaded from: the Go! after it is
// refused, the list loaded again, and the next Go! deletes.
TEST(Form1Refusals, AGoAfterARestoreOfTheDatabaseChosenWorksOnceLoadedAgain) {
    Site site;
    // The backup holds other bytes than the live det00012.dta, so restoring it really changes a
    // file the list was loaded from.
    WriteBytes(site.data / "restore/det00012.dta", Text("earlier"));
    Desk desk(site.elsewhere);
    desk.Run(&TForm1::FormShow);
    desk.view.chosenFolders.push_back(site.data);
    desk.Run(&TForm1::DataBase1Click);
    desk.Run(&TForm1::Restore1Click);
    desk.view.Tick({"ab7C"});
    desk.Run(&TForm1::SelectUnits1Click);

    ASSERT_EQ(desk.view.errors.size(), 1u);
    // The refused Go! leaves "Done", without the exclamation mark, in the status; a finished
    // deletion writes "Done!". The list has the units in service in sorted order, not in file
    // order, and without 0040.
    EXPECT_EQ(Seen(desk.view), (Window{{"Go!", "Check"}, true, {"0003", "0012", "ab7C"}, {"ab7C"}, "Done"}));
    desk.Run(&TForm1::SelectUnits1Click);
    EXPECT_EQ(desk.view.errors.size(), 1u);
    // After the deletion the list is hidden and holds only the deleted unit, unticked.
    EXPECT_EQ(Seen(desk.view), (Window{{"Restore"}, false, {"ab7C"}, {}, "Done!"}));
    EXPECT_FALSE(std::filesystem::exists(site.data / "det00007.dta"));
}

// A reload that fails leaves nothing to delete from, and offers to load again.
TEST(Form1Refusals, AStaleListThatCannotBeLoadedAgainOffersDataBase) {
    Site site;
    Desk desk(site.data);
    desk.Run(&TForm1::FormShow);
    desk.view.Tick({"0012"});
    // One write serves twice: units.dir no longer matches what was loaded, and loading it again
    // fails too.
    WriteBytes(site.data / "units.dir", CountedFile(-8, {}));
    desk.Run(&TForm1::SelectUnits1Click);

    // The first box leaves out the sentence about having loaded again, and the failure of the load
    // follows in a box of its own.
    EXPECT_EQ(desk.view.errors,
              (Texts{"The database has changed since it was loaded (units.dir).", "Units.dir."}));
    // The status still shows the load that failed, but the list is empty, so no earlier tick can
    // reach a deletion.
    EXPECT_EQ(Seen(desk.view), (Window{{"DataBase"}, true, {}, {}, "Loading database..."}));
    EXPECT_FALSE(desk.view.listWaits);
}

// Works like the Go! test above, with Restore as the refused command; each case has to fail before
// a file outside the backup folder changes.
TEST(Form1Refusals, ARestoreRefusedBeforeItsFirstCopyGivesTheWindowBack) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<void>(Site&)> arrange;
        std::string error;
    };
    const Case cases[] = {
        {"the folder in use by another run",
         [](Site& site) -> std::shared_ptr<void> {
             static test::NativeFileSystem other;
             return DatabaseFolder(other, site.data).LockForChanges();
         },
         "The database folder is in use by another run of Vardeck-Delete."},
        {"two copies that would land on one name",
         [](Site& site) -> std::shared_ptr<void> {
             // The two backup names differ only in letter case, so the restore has to refuse both
             // rather than let one overwrite the other.
             WriteBytes(site.data / "restore/DET00012.dta", Text("one"));
             WriteBytes(site.data / "restore/det00012.dta", Text("two"));
             return nullptr;
         },
         "det00012.dta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Site site;
        Desk desk(site.elsewhere);
        desk.Run(&TForm1::FormShow);
        desk.view.chosenFolders.push_back(site.data);
        desk.Run(&TForm1::DataBase1Click);
        // A tick makes the comparison notice a restore that refills the list, since refilling
        // clears ticks.
        desk.view.Tick({"0003"});
        const Window before = Seen(desk.view);
        const std::shared_ptr<void> world = c.arrange(site);
        const TreeSnapshot files = WithoutBackup(Snapshot(site.data));

        desk.Run(&TForm1::Restore1Click);
        // The list, its tick, the menu and the status must all come back; the wait cursor is
        // checked on its own because Window leaves it out.
        EXPECT_EQ(Seen(desk.view), before);
        EXPECT_FALSE(desk.view.windowWaits);
        ASSERT_EQ(desk.view.errors.size(), 1u);
        EXPECT_NE(desk.view.errors[0].find(c.error), std::string::npos) << desk.view.errors[0];
        EXPECT_EQ(WithoutBackup(Snapshot(site.data)), files);
    }
}

}  // namespace
}  // namespace vardeck::test
