// A whole "Go!", and a restore, cut short after each of their calls, as by a
// crash or a power cut: nothing is cleaned up, and a write or copy that was
// under way leaves half its content behind in a hidden temporary file. The
// cut points include those between the renames of a batch: of the run's
// staged rewrites and deletions, and of the restore's copies.

#include <cstdio>
#include <string>

#include "files/files_fixture.h"
#include "files/run_history.h"
#include "platform/fault_file_system.h"
#include "support/native_file_system.h"
#include "reliability/reliability_fixture.h"
#include "support/listing.h"

namespace vardeck::test {
namespace {

// The broadest search the program could make in the temporary's folder does not find it.
void ExpectNoSearchFinds(const Scene& scene, const std::vector<std::string>& temporaries) {
    test::NativeFileSystem fs;
    for (const std::string& name : temporaries) {
        const FilePath temporary = ProgramPath(scene, name);
        for (const std::string& found : test::Listed(fs, temporary.folder, NamePattern::Glob("*")))
            EXPECT_NE(found, temporary.leaf) << "a search found " << name;
    }
}

// The record the run left of itself undoes it as well, however far it got: a
// run cut short before its record was written had changed nothing yet. No
// copy is left one file with a live one after that restore.
void ExpectUndoneByItsRecord(const Scene& scene, const FolderState& before, bool runCompleted = false) {
    test::NativeFileSystem fs;
    const DatabaseFolder db(fs, scene.data());
    const std::vector<RunRecord> runs = ReadHistory(Backup{db});
    EXPECT_TRUE(!runCompleted || !runs.empty());
    if (!runs.empty()) {
        EXPECT_EQ(runs.front().Interrupted(), !runCompleted);
        EXPECT_EQ(FailureText([&] { RestoreBefore(Backup{db}, runs.front().id); }), "");
    }
    // The next command has made every copy a file of its own.
    ExpectNoCopySharesALiveFile(scene);
    FolderState now = WithoutBackup(scene.Folders());
    std::erase_if(now, [](const auto& entry) { return entry.first.find(".vardeck-tmp-") != std::string::npos; });
    EXPECT_EQ(Differences(now, WithoutBackup(before)), std::vector<std::string>{}) << "not undone by its record";
}

TEST(CrashSweep, ARunCutShortAnywhereIsRestoredExactlyAndItsLeftoversAreNeverFoundAndSoonRemoved) {
    Scene scene;
    const StringList selection = BuildDatabaseToSweep(scene);
    const FolderState before = scene.Folders();

    const std::vector<Call> calls = CallsOfACompleteRun(scene, selection);
    if (HasFailure()) return;

    std::size_t leftBehind = 0;
    std::size_t swept = 0;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        if (!SweptHere(calls, k)) continue;
        ++swept;
        SCOPED_TRACE("cut after call " + std::to_string(k) + ", before " + NameOf(calls[k].kind) + " " + calls[k].path);
        scene.Reset(before);
        {
            test::NativeFileSystem posix;
            FaultFileSystem fs(posix);
            fs.CrashAfter(k, /*leavePartialTemporary=*/true);
            EXPECT_THROW(DeleteAsGo(fs, scene.data(), selection), SimulatedCrash);
        }
        const FolderState crashed = scene.Folders();
        const std::vector<std::string> temporaries = Temporaries(crashed);
        if (calls[k].kind == CallKind::WriteFile) {
            EXPECT_FALSE(temporaries.empty()) << "the cut write left nothing";
        }
        leftBehind += !temporaries.empty();

        ExpectNoSearchFinds(scene, temporaries);
        ExpectNothingLost(scene, before, /*leftoversAllowed=*/true);
        // The restore in it was the next command on the tree as the crash left it.
        ExpectNoCopySharesALiveFile(scene);
        scene.Reset(crashed);
        ExpectUndoneByItsRecord(scene, before);

        // Had the operator run the deletion again instead of restoring, that run removes them.
        if (!temporaries.empty()) {
            scene.Reset(crashed);
            test::NativeFileSystem posix;
            DeleteAsGo(posix, scene.data(), selection);
            EXPECT_EQ(Temporaries(scene.Folders()), std::vector<std::string>{}) << "still there after the next run";
            ExpectNoCopySharesALiveFile(scene);
        }
        if (HasFailure()) return;
    }
    std::printf("[ crashes  ] %zu of %zu cut points, %zu of them leaving a partly written temporary\n", swept,
                calls.size(), leftBehind);
}

// A restore after a complete run, cut short after each of its calls: no file
// stands partly written under its name, and the run's record still brings the
// folders back byte for byte, as another restore does.
TEST(CrashSweep, ARestoreCutShortAnywhereLeavesNoPartFileAndTheRunsRecordStillUndoesTheRun) {
    Scene scene;
    const StringList selection = BuildDatabaseToSweep(scene);
    const FolderState before = scene.Folders();
    {
        test::NativeFileSystem posix;
        ASSERT_EQ(DeleteAsGo(posix, scene.data(), selection).failure, "");
    }
    const FolderState afterRun = scene.Folders();

    std::vector<Call> calls;
    {
        test::NativeFileSystem posix;
        FaultFileSystem recorder(posix);
        const DatabaseFolder db(recorder, scene.data());
        ASSERT_EQ(FailureText([&] { RestoreBackup(Backup{db}); }), "");
        calls = recorder.calls();
    }
    std::size_t swept = 0;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        if (!SweptHere(calls, k)) continue;
        ++swept;
        SCOPED_TRACE("cut after call " + std::to_string(k) + ", before " + NameOf(calls[k].kind) + " " + calls[k].path);
        scene.Reset(afterRun);
        {
            test::NativeFileSystem posix;
            FaultFileSystem fs(posix);
            fs.CrashAfter(k, /*leavePartialTemporary=*/true);
            const DatabaseFolder db(fs, scene.data());
            EXPECT_THROW(RestoreBackup(Backup{db}), SimulatedCrash);
        }
        const FolderState crashed = scene.Folders();
        // Every name holds what the run left or what the restore brings back, whole.
        for (const auto& [name, content] : crashed) {
            if (name.find(".vardeck-tmp-") != std::string::npos) continue;
            const auto run = afterRun.find(name);
            const auto restored = before.find(name);
            EXPECT_TRUE((run != afterRun.end() && run->second == content) ||
                        (restored != before.end() && restored->second == content))
                << name << " is neither as the run left it nor as it was before";
        }
        ExpectNoSearchFinds(scene, Temporaries(crashed));
        ExpectUndoneByItsRecord(scene, before, /*runCompleted=*/true);
        if (HasFailure()) return;
    }
    std::printf("[ crashes  ] %zu of %zu cut points of a restore\n", swept, calls.size());
}

}  // namespace
}  // namespace vardeck::test
