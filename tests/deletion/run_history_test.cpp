/*
 * Runs deletions on a sample database, brings the folders back to their state before a chosen run,
 * and compares whole snapshots, names and bytes. Delete returns the failure text, which is empty
 * on success. RestoreBeforeRun and History open the database folder again through the plain file
 * system, so they depend on what a run left on disk and not on objects it held. Runs are numbered
 * from 1, and a test that undoes a run takes its snapshot just before that run.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/failure.h"
#include "db/loaders.h"
#include "deletion/deletion.h"
#include "files/files_fixture.h"
#include "files/run_history.h"
#include "platform/fault_file_system.h"
#include "support/native_file_system.h"
#include "sample/sample_database.h"
#include "support/database_builder.h"
#include "support/recording_sink.h"

// Every run keeps its own copies in the backup folder's history, so that the
// state before any one run can be brought back although later runs replaced
// the backup's copies of the same names.

namespace vardeck::test {
namespace {

struct Folders {
    TreeSnapshot data;  // without the backup folder
    TreeSnapshot divr;
    bool operator==(const Folders&) const = default;
};

class RunHistoryTest : public ::testing::Test {
protected:
    RunHistoryTest() { WriteSampleDatabase(scratch.root(), {.units = 30, .seed = 7}); }

    Folders Now() const {
        Folders now{Snapshot(scratch.data()), Snapshot(scratch.divr())};
        // Copies and history entries pile up with each run and each restore, so with them in the
        // snapshot a restored state could not equal the earlier one.
        std::erase_if(now.data, [](const auto& entry) { return entry.first.starts_with("restore/"); });
        return now;
    }

    // Deletes every unit in service whose place in the list leaves `offset` when divided by `step`.
    std::string Delete(FileSystem& fs, int step, int offset) {
        RecordingSink sink;
        Workspace ws(fs, sink, scratch.data());
        // Loaded anew for each run, because places count the units still in service after the runs
        // before it.
        LoadDatabase(ws.database, sink, ws.model);
        StringList selection;
        for (int i = offset; i < ws.model.ActiveUnits->Count(); i += step) selection.Add(ws.model.ActiveUnits->Get(i));
        return FailureText([&] {
            DeleteUnits(selection, ws);
        });
    }

    std::size_t RestoreBeforeRun(int id) {
        const DatabaseFolder db(posix, scratch.data());
        return RestoreBefore(Backup{db}, id);
    }

    std::vector<RunRecord> History() {
        const DatabaseFolder db(posix, scratch.data());
        return ReadHistory(Backup{db});
    }

    ScratchFolder scratch{ScratchFolder::Place::InMemory};
    test::NativeFileSystem posix;
};

TEST_F(RunHistoryTest, EachOfThreeRunsCanBeUndoneDownToTheStateBeforeIt) {
    std::vector<Folders> before;
    // Run 0 takes places 0, 3, 6 and so on; run 1 takes 1, 3, 5 of what is left; run 2 has step 1
    // and takes all from place 2 on.
    for (int run = 0; run < 3; ++run) {
        before.push_back(Now());
        // Overlapping selections: later runs copy names that earlier runs copied too.
        ASSERT_EQ(Delete(posix, 3 - run, run), "") << "run " << run + 1;
    }
    const std::vector<RunRecord> runs = History();
    ASSERT_EQ(runs.size(), 3u);
    // The newest run comes first.
    EXPECT_EQ(runs[0].id, 3);
    EXPECT_EQ(runs[2].id, 1);
    for (const RunRecord& run : runs) {
        EXPECT_EQ(run.kind, "delete");
        EXPECT_EQ(run.outcome, "done");
        EXPECT_FALSE(run.units.empty());
        EXPECT_GT(run.deleted, 0u);
        EXPECT_GT(run.rewritten, 0u);
        EXPECT_GE(run.copied, run.deleted + run.rewritten);
    }

    EXPECT_GT(RestoreBeforeRun(3), 0u);
    EXPECT_TRUE(Now() == before[2]) << "not as before the last run";
    // Goes back over runs 2 and 1 in one step, from a folder that a restore has already changed.
    RestoreBeforeRun(1);
    EXPECT_TRUE(Now() == before[0]) << "not as before the first run";

    const std::vector<RunRecord> after = History();
    // Restores are recorded like deletions: three runs and two restores make five.
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0].kind, "restore --before 1");
    EXPECT_EQ(after[1].kind, "restore --before 3");
}

TEST_F(RunHistoryTest, ARunThatStoppedHalfWayCanBeUndone) {
    ASSERT_EQ(Delete(posix, 4, 0), "");
    const Folders beforeSecond = Now();
    FaultFileSystem failing(posix);
    failing.FailEvery(CallKind::WriteFile, "struct.dir", Fault::WriteError);
    ASSERT_EQ(Delete(failing, 3, 1), "EStruct.dir");
    // Had the run failed before changing anything, the comparison after the restore would prove
    // nothing.
    ASSERT_FALSE(Now() == beforeSecond);

    const std::vector<RunRecord> runs = History();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].outcome, "EStruct.dir");
    EXPECT_GT(runs[0].deleted, 0u);

    RestoreBeforeRun(2);
    EXPECT_TRUE(Now() == beforeSecond);
}

TEST_F(RunHistoryTest, ARunCutShortIsListedAsSuchAndCanBeUndone) {
    ASSERT_EQ(Delete(posix, 4, 0), "");
    const Folders beforeSecond = Now();
    // Cut short once the copies are made and the deletions have begun: where
    // that is, a complete run on the same folder shows.
    const TreeSnapshot everything = Snapshot(scratch.root());
    FaultFileSystem recording(posix);
    ASSERT_EQ(Delete(recording, 3, 1), "");
    const auto& calls = recording.calls();
    const auto firstDeletion = std::find_if(calls.begin(), calls.end(), [](const Call& call) {
        return call.kind == CallKind::DeleteFile;
    });
    ASSERT_NE(firstDeletion, calls.end());
    // Writing the snapshot back removes no files, so what the complete run added, its copies and
    // history entry included, has to go first. Otherwise the next run would not be number 2.
    std::filesystem::remove_all(scratch.data());
    std::filesystem::remove_all(scratch.divr());
    for (const auto& [name, bytes] : everything) WriteBytes(scratch.root() / name, bytes);

    FaultFileSystem crashing(posix);
    // The index of the first deletion is the number of calls before it: with 40 calls before it,
    // the crash is set at 45. This relies on both runs making the same calls in the same order.
    crashing.CrashAfter(static_cast<std::size_t>(firstDeletion - calls.begin()) + 5);
    EXPECT_THROW(Delete(crashing, 3, 1), SimulatedCrash);

    const std::vector<RunRecord> runs = History();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].Interrupted());
    EXPECT_GT(runs[0].copied, 0u);
    RestoreBeforeRun(2);
    EXPECT_TRUE(Now() == beforeSecond);
}

TEST_F(RunHistoryTest, AnIdThatNamesNoRunIsRefusedAndNothingChanges) {
    ASSERT_EQ(Delete(posix, 4, 0), "");
    const Folders now = Now();
    // Only run 1 exists, so 2 is the first id that names none.
    EXPECT_EQ(FailureText([&] { RestoreBeforeRun(2); }), "There is no run 2 to undo in restore/.history");
    EXPECT_TRUE(Now() == now);
}

}  // namespace
}  // namespace vardeck::test
