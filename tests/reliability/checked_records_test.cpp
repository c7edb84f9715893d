// A restore of the state before a run brings back what was kept or says so:
// every record and kept copy it needs is checked before its first change.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "db/database_folder.h"
#include "db/failure.h"
#include "files/run_history.h"
#include "platform/fault_file_system.h"
#include "platform/posix/posix_file_system.h"
#include "reliability/reliability_fixture.h"

namespace vardeck::test {
namespace {

namespace fs = std::filesystem;

std::string RestoreBeforeRun(FileSystem& files, const fs::path& data, RunId id, bool partial = false) {
    try {
        RestoreBefore(Backup{DatabaseFolder(files, data)}, id, partial);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

RunRecord RecordOf(FileSystem& files, const fs::path& data, RunId id) {
    for (const RunRecord& run : ReadHistory(Backup{DatabaseFolder(files, data)}, Verify::KeptCopies))
        if (run.id == id) return run;
    ADD_FAILURE() << "no run " << id << " in the history";
    return {};
}

// Two runs on the sweep database: 0012, then 0013.
void TwoRuns(const Scene& scene) {
    PosixFileSystem posix;
    ASSERT_EQ(DeleteAsGo(posix, scene.data(), SweepSelection()).failure, "");
    ASSERT_EQ(DeleteAsGo(posix, scene.data(), {"0013"}).failure, "");
}

TEST(CheckedRecords, AGapInWhatARestoreNeedsIsNamedAndNothingChangesUnlessAPartialRestoreIsAskedFor) {
    const fs::path record1 = "restore/.history/000001.run";
    const struct {
        const char* what;
        std::function<void(const fs::path& data)> damage;
        std::string named;  // in the failure, after "run 1: "
    } cases[] = {
        {"record emptied", [&](const fs::path& data) { fs::resize_file(data / record1, 0); },
         "its record restore/.history/000001.run is empty"},
        {"record cut off", [&](const fs::path& data) { fs::resize_file(data / record1, fs::file_size(data / record1) / 2); },
         "its record restore/.history/000001.run is cut off"},
        {"record garbled", [&](const fs::path& data) { WriteBytes(data / record1, {0x00, 0x17, 0xff, '\n'}); },
         "its record restore/.history/000001.run is not a run record"},
        {"record a folder",
         [&](const fs::path& data) {
             fs::remove(data / record1);
             fs::create_directory(data / record1);
         },
         "its record restore/.history/000001.run is missing or is not a file"},
        {"record a FIFO",
         [&](const fs::path& data) {
             fs::remove(data / record1);
             ASSERT_EQ(mkfifo((data / record1).c_str(), 0644), 0);
         },
         "its record restore/.history/000001.run is missing or is not a file"},
        {"record a symlink",
         [&](const fs::path& data) {
             fs::remove(data / record1);
             fs::create_symlink("000002.run", data / record1);
         },
         "its record restore/.history/000001.run is missing or is not a file"},
        {"record oversized", [&](const fs::path& data) { fs::resize_file(data / record1, std::uintmax_t{65} << 20); },
         "its record restore/.history/000001.run is larger than 64 MiB"},
        {"run folder missing", [&](const fs::path& data) { fs::remove_all(data / "restore/.history/000001"); },
         "its folder of copies restore/.history/000001 is missing"},
        {"kept copy missing", [&](const fs::path& data) { fs::remove(data / "restore/.history/000001/det00012.dta"); },
         "the kept copy restore/.history/000001/det00012.dta is missing"},
        {"kept copy written to",
         [&](const fs::path& data) {
             const int fd = open((data / "restore/.history/000001/units/int00012.unt").c_str(), O_WRONLY | O_APPEND);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(write(fd, "x", 1), 1);
             close(fd);
         },
         "the kept copy restore/.history/000001/units/int00012.unt changed since it was kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        DatabaseBuilder build(scene.data());
        BuildSweepDatabase(build);
        TwoRuns(scene);
        c.damage(scene.data());
        const FolderState damaged = scene.Folders();

        PosixFileSystem posix;
        const std::string failure = RestoreBeforeRun(posix, scene.data(), 1);
        EXPECT_TRUE(failure.starts_with("Nothing was restored: ")) << failure;
        EXPECT_NE(failure.find("run 1: " + c.named), std::string::npos) << failure;
        EXPECT_EQ(Differences(scene.Folders(), damaged), std::vector<std::string>{});
        const RunRecord run = RecordOf(posix, scene.data(), 1);
        EXPECT_TRUE(run.Damaged());
        // The record's own damage says what is wrong with it; a copy's names the copy.
        EXPECT_TRUE(("its record restore/.history/000001.run " + run.damage) == c.named ||
                    run.damage == "run 1: " + c.named)
            << run.damage;
        // Run 2 alone is whole: its own restore goes on.
        EXPECT_EQ(RestoreBeforeRun(posix, scene.data(), 2), "");

        const std::string partial = RestoreBeforeRun(posix, scene.data(), 1, /*partial=*/true);
        EXPECT_TRUE(partial.starts_with("Restored ")) << partial;
        EXPECT_NE(partial.find(c.named), std::string::npos) << partial;
    }
}

// A program that held a file the run deletes open for writing since before
// the run writes into it after: the kept copy (the deleted file's second name)
// changes with it. The restore names it, and brings back nothing wrong.
TEST(CheckedRecords, AWriteThroughADescriptorOpenedBeforeTheRunIsNamedAndNeverRestored) {
    Scene scene;
    DatabaseBuilder build(scene.data());
    BuildSweepDatabase(build);
    const FolderState before = scene.Folders();
    const int fd = open((scene.data() / "det00012.dta").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    PosixFileSystem posix;
    ASSERT_EQ(DeleteAsGo(posix, scene.data(), SweepSelection()).failure, "");
    ASSERT_FALSE(fs::exists(scene.data() / "det00012.dta"));
    ASSERT_EQ(pwrite(fd, "written after", 13, 0), 13);
    close(fd);
    const FolderState afterRun = scene.Folders();

    const std::string named = "run 1: the kept copy restore/.history/000001/det00012.dta changed since it was kept";
    EXPECT_EQ(RestoreBeforeRun(posix, scene.data(), 1), "Nothing was restored: " + named + ".");
    EXPECT_EQ(Differences(scene.Folders(), afterRun), std::vector<std::string>{});

    const std::string partial = RestoreBeforeRun(posix, scene.data(), 1, /*partial=*/true);
    EXPECT_NE(partial.find(named), std::string::npos) << partial;
    EXPECT_EQ(Differences(WithoutBackup(scene.Folders()), WithoutBackup(before)),
              std::vector<std::string>{"data/det00012.dta"});
    EXPECT_FALSE(fs::exists(scene.data() / "det00012.dta"));
}

// Run 1 by one user, run 2 by root with a record only root may read: the
// first user's restore names the record it cannot read.
TEST(CheckedRecords, ARecordTheUserCannotReadIsNamed) {
    Scene scene;
    DatabaseBuilder build(scene.data());
    BuildSweepDatabase(build);
    TwoRuns(scene);
    const fs::path record2 = scene.data() / "restore/.history/000002.run";
    const std::string named = "run 2: its record restore/.history/000002.run cannot be read (Permission denied)";
    if (geteuid() != 0) {
        fs::permissions(record2, fs::perms::none);
        PosixFileSystem posix;
        EXPECT_NE(RestoreBeforeRun(posix, scene.data(), 1).find(named), std::string::npos);
        fs::permissions(record2, fs::perms::owner_read | fs::perms::owner_write);
        return;
    }
    // As root: every file the user's, but the record root's alone; the restore runs as nobody.
    for (const auto& entry : fs::recursive_directory_iterator(scene.root()))
        ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(scene.root().c_str(), 65534, 65534), 0);
    ASSERT_EQ(lchown(record2.c_str(), 0, 0), 0);
    fs::permissions(record2, fs::perms::owner_read | fs::perms::owner_write);
    const FolderState damaged = scene.Folders();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        PosixFileSystem posix;
        const std::string failure = RestoreBeforeRun(posix, scene.data(), 1);
        _exit(failure.starts_with("Nothing was restored: ") && failure.find(named) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(Differences(scene.Folders(), damaged), std::vector<std::string>{});
}

// A record named with the largest 32-bit number overflows nothing: the runs
// after it take the numbers after it, each its own.
TEST(CheckedRecords, AForgedRecordNumberOverflowsNothing) {
    Scene scene;
    DatabaseBuilder build(scene.data());
    BuildSweepDatabase(build);
    fs::create_directories(scene.data() / "restore/.history");
    WriteBytes(scene.data() / "restore/.history/2147483647.run", {});
    TwoRuns(scene);
    PosixFileSystem posix;
    const std::vector<RunRecord> runs = ReadHistory(Backup{DatabaseFolder(posix, scene.data())});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].id, RunId{2147483649});
    EXPECT_EQ(runs[1].id, RunId{2147483648});
    EXPECT_TRUE(runs[2].Damaged());
    EXPECT_EQ(RestoreBeforeRun(posix, scene.data(), 2147483648), "");
}

}  // namespace
}  // namespace vardeck::test
