// "Go!" and "Restore": what they do to the window and to the database folder.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>

#include "support/bytes.h"
#include "support/held_lock.h"
#include "window_harness.h"

namespace vardeck::test {
namespace {

using Texts = std::vector<std::string>;

// A record of units.dir is the code with its status right behind it, as ab7C and 0001 give
// ab7C0001.
Bytes UnitRecord(const char* code, const char* status) { return Concat({Text(code), Text(status)}); }

struct DatabaseAtStart : testing::Test {
    // The harness is built while the folder is still without a database, so the files must be
    // written before Show, after which the window offers the list without any command. The
    // snapshot comes before Show too, so it holds nothing the window may have done.
    DatabaseAtStart() {
        WriteSmallDatabase(scratch.data());
        before = Snapshot(scratch.data());
        window.Show();
    }

    ScratchFolder scratch;
    TreeSnapshot before;
    WindowHarness window{scratch.data()};
};

TEST_F(DatabaseAtStart, GoWithNothingTickedOnlySaysSoThenGoWithTicksDeletes) {
    window.Choose("SelectUnits1");
    EXPECT_EQ(window.dialogs.messages, Texts{"Check one or more intersections!"});
    // Restore is not offered when the window starts in the database folder; it is when the folder
    // was chosen through DataBase.
    EXPECT_EQ(window.VisibleMenu(), (Texts{"Go!", "Check"}));
    EXPECT_TRUE(window.List().isVisible());
    EXPECT_EQ(Snapshot(scratch.data()), before);

    window.Tick({"0012"});
    window.Choose("SelectUnits1");

    EXPECT_EQ(window.dialogs.messages.size(), 1u);
    EXPECT_TRUE(window.dialogs.errors.empty());
    EXPECT_EQ(window.VisibleMenu(), Texts{"Restore"});
    EXPECT_FALSE(window.List().isVisible());
    EXPECT_EQ(window.Status(), "Done!");
    EXPECT_EQ(window.form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(window.Action("SelectUnits1").isChecked());

    const auto data = scratch.data();
    // Only the record of 0012 is gone; the others keep the file's order, which is not the list's.
    // 0040, with status 0000, is not offered in the list but stays in the file.
    EXPECT_EQ(ReadBytes(data / "units.dir"),
              RecordFile({UnitRecord("ab7C", "0001"), UnitRecord("0040", "0000"), UnitRecord("0003", "0001")}));
    EXPECT_EQ(ReadBytes(data / "dets.dir"), NumberListFile({7}));
    EXPECT_EQ(ReadBytes(data / "links.dir"), NumberListFile({}));
    for (const char* gone : {"det00012.dta", "link0005.dta", "units/int00012.unt"}) {
        EXPECT_FALSE(std::filesystem::exists(data / gone)) << gone;
        // Each deleted file lies in the backup under the same relative path, with the bytes it had
        // at the start.
        EXPECT_EQ(ReadBytes(data / "restore" / gone), before.at(gone)) << gone;
    }
    EXPECT_EQ(ReadBytes(data / "restore/units.dir"), before.at("units.dir"));
    // Number 7 is still in dets.dir, so its file stays; deleting ab7C is what removes it.
    EXPECT_TRUE(std::filesystem::exists(data / "det00007.dta"));
}

TEST_F(DatabaseAtStart, GoSelectsTheTickedUnitsInTheListsOrderAndDropsTheAdvanceList) {
    // The advance entry ab7C is replaced, not added to, or it would stand twice or first. The
    // ticks are named in one order and selected in the other: the result follows the list, 0012
    // before ab7C.
    window.presenter.Selection = StringList{"ab7C"};
    window.Tick({"ab7C", "0012"});
    window.Choose("SelectUnits1");

    EXPECT_EQ(window.presenter.Selection, (StringList{"0012", "ab7C"}));
    EXPECT_EQ(window.ItemTexts(), (Texts{"0012", "ab7C"}));
    EXPECT_EQ(ReadBytes(scratch.data() / "units.dir"),
              RecordFile({UnitRecord("0040", "0000"), UnitRecord("0003", "0001")}));
}

TEST_F(DatabaseAtStart, RestoreAfterGoBringsTheFolderBackAndLeavesNoCommand) {
    window.Tick({"0012", "0003"});
    window.Choose("SelectUnits1");
    window.Choose("Restore1");

    // The restore leaves the backup folder in place, so it is taken out of the snapshot before
    // comparing.
    EXPECT_EQ(WithoutBackup(Snapshot(scratch.data())), before);
    EXPECT_EQ(window.VisibleMenu(), Texts{});
    EXPECT_EQ(window.Status(), "Done");
    EXPECT_FALSE(window.List().isVisible());
    EXPECT_EQ(window.form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(window.dialogs.errors.empty());
}

TEST_F(DatabaseAtStart, LongStepsRunUnderTheHourglassAfterTheirTextIsDrawn) {
    QLabel* panel = window.form->findChild<QLabel*>(QStringLiteral("SB1Panel"));
    ASSERT_NE(panel, nullptr);
    struct PaintedTexts : QObject {
        Texts painted;
        // Called before the label handles the paint, so this is the text about to be drawn; false
        // lets the paint happen.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted.push_back(static_cast<QLabel*>(watched)->text().toStdString());
            return false;
        }
    } paints;
    panel->installEventFilter(&paints);

    struct Moment {
        std::string status;
        bool windowWaits;
        bool listShown;
        bool statusDrawn;
        bool operator==(const Moment&) const = default;
    };
    std::vector<Moment> seen;
    window.fs.onFileAccess = [&] {
        const std::string status = window.Status();
        seen.push_back({status, window.form->cursor().shape() == Qt::WaitCursor, window.List().isVisible(),
                        !paints.painted.empty() && paints.painted.back() == status});
    };

    window.Tick({"0012"});
    window.Choose("SelectUnits1");
    ASSERT_FALSE(seen.empty());
    // Holds for every file access seen, the first included, so the list was hidden, the hourglass
    // on and the text drawn before that access.
    for (const Moment& moment : seen) EXPECT_EQ(moment, (Moment{"deleteing...", true, false, true}));

    // The drawn texts are kept, so the last one is from the run before; the first access of the
    // restore passes only if Restoring was drawn in the meantime.
    seen.clear();
    window.Choose("Restore1");
    ASSERT_FALSE(seen.empty());
    for (const Moment& moment : seen) EXPECT_EQ(moment, (Moment{"Restoring", true, false, true}));
}

// Refused before its first change, the run gives the window back: the list
// shows again with its ticks, under the cursor it had.
TEST_F(DatabaseAtStart, ARefusedRunGivesTheListBackWithItsTicksAndTheCursor) {
    WriteBytes(scratch.data() / "restore", Text("a file where the backup folder goes"));
    // Taken after the blocking file is written, so that the file belongs to the expected state.
    const TreeSnapshot untouched = Snapshot(scratch.data());
    window.Tick({"0012"});
    window.Choose("SelectUnits1");

    EXPECT_EQ(window.dialogs.errors, Texts{"Cannot create the backup folder restore."});
    EXPECT_EQ(window.Status(), "");
    EXPECT_EQ(window.VisibleMenu(), (Texts{"Go!", "Check"}));
    EXPECT_TRUE(window.List().isVisible());
    EXPECT_EQ(window.ItemTexts(), (Texts{"0003", "0012", "ab7C"}));
    EXPECT_EQ(window.List().item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(window.TickedCodes(), Texts{"0012"});
    EXPECT_EQ(window.form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(Snapshot(scratch.data()), untouched);
}

TEST_F(DatabaseAtStart, ARestoreFailureNamesTheFileAndGivesTheCursorBack) {
    window.Tick({"0012"});
    window.Choose("SelectUnits1");
    {
        // The lock is held just for this block, so it is released before the files are read below.
        // It makes the restore of units.dir fail while the other files still come back.
        HeldLock otherProcess(scratch.data() / "units.dir");
        window.Choose("Restore1");
    }

    EXPECT_EQ(window.dialogs.errors, Texts{"Could not restore units.dir."});
    // The text from before the long step stays, so a failed restore is not reported as Done.
    EXPECT_EQ(window.Status(), "Restoring");
    EXPECT_EQ(window.VisibleMenu(), Texts{});
    EXPECT_EQ(window.form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(ReadBytes(scratch.data() / "det00012.dta"), before.at("det00012.dta"));  // the rest came back
}

// A backup folder that cannot be read is named once the rest is back: never "Done".
TEST_F(DatabaseAtStart, ARestoreThatCannotReadABackupFolderNamesIt) {
    window.Tick({"0012"});
    window.Choose("SelectUnits1");
    window.fs.unlistable = {"restore/units"};
    window.Choose("Restore1");

    EXPECT_EQ(window.dialogs.errors,
              Texts{"Could not restore restore/units (the folder cannot be read: Permission denied)"});
    EXPECT_EQ(window.Status(), "Restoring");
    EXPECT_EQ(ReadBytes(scratch.data() / "det00012.dta"), before.at("det00012.dta"));  // the rest came back
}

// The database chosen through "DataBase", with a backup left by an earlier run.
struct DatabaseChosenLater : testing::Test {
    DatabaseChosenLater() {
        WriteSmallDatabase(scratch.data());
        // Differs from the det00012.dta in the database, so that restoring it changes a file the
        // list is loaded from.
        WriteBytes(scratch.data() / "restore/det00012.dta", Text("earlier"));
        std::filesystem::create_directories(scratch.root() / "elsewhere");
        window.Show();
        window.dialogs.chosenFolders.push_back(scratch.data());
        window.Choose("DataBase1");
    }

    ScratchFolder scratch;
    WindowHarness window{scratch.root() / "elsewhere"};
};

// The restore changed a file the list was loaded from: a Go! from that list
// would undo it, so it is refused; the list is loaded again, its ticks kept,
// and the next Go! deletes.
TEST_F(DatabaseChosenLater, AGoAfterARestoreLoadsTheListAgainAndTheNextGoDeletes) {
    window.Choose("Restore1");
    EXPECT_EQ(ReadBytes(scratch.data() / "det00012.dta"), Text("earlier"));
    // With a loaded list still there, a restore leaves Go! and Check; after a run it leaves no
    // command.
    EXPECT_EQ(window.VisibleMenu(), (Texts{"Go!", "Check"}));
    EXPECT_EQ(window.Status(), "Done");

    window.Tick({"ab7C"});
    window.Choose("SelectUnits1");
    EXPECT_EQ(window.dialogs.errors,
              Texts{"The database has changed since it was loaded (det00012.dta). It was loaded again; check the "
                    "ticked units and choose Go! again."});
    // The refused run deleted nothing: this file goes only in the second run.
    EXPECT_TRUE(std::filesystem::exists(scratch.data() / "det00007.dta"));
    EXPECT_EQ(window.VisibleMenu(), (Texts{"Go!", "Check"}));
    EXPECT_TRUE(window.List().isVisible());
    EXPECT_EQ(window.ItemTexts(), (Texts{"0003", "0012", "ab7C"}));
    EXPECT_EQ(window.TickedCodes(), Texts{"ab7C"});
    EXPECT_FALSE(window.List().testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(window.form->cursor().shape(), Qt::ArrowCursor);

    window.Choose("SelectUnits1");
    // No second refusal, because loading again took in the restored det00012.dta as the state to
    // compare with.
    EXPECT_EQ(window.dialogs.errors.size(), 1u);
    EXPECT_EQ(window.Status(), "Done!");
    EXPECT_FALSE(std::filesystem::exists(scratch.data() / "det00007.dta"));
}

}  // namespace
}  // namespace vardeck::test
