// Runs while the folders change under them: names that differ only in letter
// case, files that come back or are replaced after their copy, folders swapped
// for links, a database reached through a link, folders that cannot be read.
// The changes are made by real processes at points the fault double chooses.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "db/database_folder.h"
#include "db/failure.h"
#include "files/backup.h"
#include "platform/fault_file_system.h"
#include "platform/forwarding_file_system.h"
#include "support/native_file_system.h"
#include "reliability/reliability_fixture.h"

namespace vardeck::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTwinsText = " differ only in letter case. Rename or remove one of them first.";

// A file put in place of another by rename, as editors and the traffic system write: same bytes, new file.
void Replace(const fs::path& file, const Bytes& content) {
    const fs::path temporary = file.parent_path() / "replacement.tmp";
    WriteBytes(temporary, content);
    fs::rename(temporary, file);
}

// Runs a "Go!" on the sweep database with the change made at the end of its
// backup step, after the last copy and before the first deletion.
RunOutcome DeleteWithChangeAfterBackup(const Scene& scene, const std::function<void()>& change) {
    test::NativeFileSystem posix;
    FaultFileSystem fs(posix);
    fs.Before(CallKind::FinishCopies, "", [&] { InAnotherProcess(change); });
    return DeleteAsGo(fs, scene.data(), SweepSelection());
}

RunOutcome RestoreAll(const fs::path& data) {
    test::NativeFileSystem posix;
    RunOutcome outcome;
    try {
        RestoreBackup(Backup{DatabaseFolder(posix, data)});
    } catch (const Failure& failure) {
        outcome.failure = failure.what();
    }
    return outcome;
}

TEST(WorldChanges, CaseTwinsStopTheRunBeforeItChangesAnything) {
    const struct {
        std::string name;  // beside the file of the same name in lower case, in the data folder
        std::string twin;
    } cases[] = {
        {"todh.tab", "TODH.TAB"},                     // rewritten by the clean-up
        {"lnkh0005.001", "LNKH0005.001"},             // deleted with the link
        {"units/phs00012.001", "units/PHS00012.001"}, // deleted with the unit
        {"cfg00002.dta", "Cfg00002.dta"},             // rewritten at each section removal
        {"restore/hist.dir", "restore/HIST.DIR"},     // two copies a restore would put in one place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twin);
        Scene scene;
        DatabaseBuilder build(scene.data());
        BuildSweepDatabase(build);
        build.file(c.name, {0x11}).file(c.twin, {0x22});
        const FolderState before = scene.Folders();

        test::NativeFileSystem fs;
        const RunOutcome outcome = DeleteAsGo(fs, scene.data(), SweepSelection());
        // Both named, in the order the folder lists them.
        const std::string asListed[] = {c.name + " and " + c.twin, c.twin + " and " + c.name};
        EXPECT_TRUE(outcome.failure == asListed[0] + kTwinsText || outcome.failure == asListed[1] + kTwinsText)
            << outcome.failure;
        EXPECT_EQ(Differences(scene.Folders(), before), std::vector<std::string>{});
    }
}

// A file the backup passed over as missing that is there again, or a file
// replaced by another since its copy, is not deleted or rewritten: the run
// stops there, and Restore brings back what it changed before.
TEST(WorldChanges, AFileThatCameBackOrWasReplacedAfterItsCopyStopsTheRunThere) {
    const std::string deleted = " changed during the run. Nothing after it was deleted; Restore brings back what was.";
    const std::string changed = " changed during the run. Nothing after it was changed; Restore brings back what was.";
    const struct {
        std::string what;
        std::string missingAtBackup;  // removed before the run, brought back after the backup
        std::string replaced;         // replaced by a file of the same bytes after the backup
        std::string failure;
        std::vector<std::string> gone;  // deleted before the stop
        std::vector<std::string> kept;  // not reached
    } cases[] = {
        {"a unit file that comes back", "units/int00012.unt", "", "units/int00012.unt" + deleted,
         {}, {"data/units/phs00012.001", "data/det00012.dta"}},
        {"a detector file replaced", "", "det00012.dta", "det00012.dta" + deleted,
         {"data/units/int00012.unt"}, {"data/det00014.dta", "data/link0005.dta"}},
        {"a directory file replaced", "", "dets.dir", "dets.dir" + changed,
         {"data/det00014.dta"}, {"data/links.dir", "data/struct.dir"}},
        // Stops at the first configuration dropped, of whichever section the folder lists first.
        {"the time-of-day table replaced", "", "todh.tab", "todh.tab" + changed, {"data/units/int00012.unt"},
         {"data/hist.dir"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        DatabaseBuilder build(scene.data());
        BuildSweepDatabase(build);
        const fs::path missing = scene.data() / c.missingAtBackup;
        const Bytes comesBack = {0x77, 0x77};
        if (!c.missingAtBackup.empty()) fs::remove(missing);
        const FolderState before = scene.Folders();

        const RunOutcome outcome = DeleteWithChangeAfterBackup(scene, [&] {
            if (!c.missingAtBackup.empty()) WriteBytes(missing, comesBack);
            if (!c.replaced.empty()) Replace(scene.data() / c.replaced, ReadBytes(scene.data() / c.replaced));
        });
        EXPECT_EQ(outcome.failure, c.failure);
        const FolderState after = scene.Folders();
        if (!c.missingAtBackup.empty()) {
            EXPECT_EQ(ReadBytes(missing), comesBack);
        }
        if (!c.replaced.empty()) {
            EXPECT_TRUE(fs::exists(scene.data() / c.replaced));
        }
        for (const std::string& name : c.gone) EXPECT_EQ(after.count(name), 0u) << name;
        for (const std::string& name : c.kept) EXPECT_EQ(after.at(name), before.at(name)) << name;

        ASSERT_EQ(RestoreAll(scene.data()).failure, "");
        std::vector<std::string> left = Differences(WithoutBackup(scene.Folders()), WithoutBackup(before));
        std::erase(left, "data/" + c.missingAtBackup);  // the file that came back stays
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

// The backup of a file the run deletes is a second name of that very file.
// A disk as full as the room to copy back what the run deletes stops the run
// before its first deletion; with that room it runs to its end.
TEST(WorldChanges, ARunStopsBeforeDeletingWhatTheDiskHasNoRoomToRestore) {
    // The real file system, with as much room left as the case says.
    class DiskWithRoom : public ForwardingFileSystem {
    public:
        DiskWithRoom(FileSystem& inner, std::uint64_t room) : ForwardingFileSystem(inner), room_(room) {}
        IoStatus FreeSpace(const FolderPath&, std::uint64_t* bytes, std::uint64_t* blockSize) override {
            *bytes = room_;
            *blockSize = 4096;
            return IoStatus::Ok();
        }

    private:
        std::uint64_t room_;
    };
    const std::string stopped = "Not enough free space on the disk to restore the files this run deletes or rewrites (";
    for (const std::uint64_t room : {std::uint64_t{0}, std::uint64_t{4096}, std::uint64_t{1} << 40}) {
        SCOPED_TRACE(room);
        Scene scene;
        DatabaseBuilder build(scene.data());
        BuildSweepDatabase(build);
        const FolderState before = scene.Folders();
        test::NativeFileSystem posix;
        DiskWithRoom fs(posix, room);
        const RunOutcome outcome = DeleteAsGo(fs, scene.data(), SweepSelection());
        if (room == std::uint64_t{1} << 40) {
            EXPECT_EQ(outcome.failure, "");
            continue;
        }
        EXPECT_TRUE(outcome.failure.starts_with(stopped)) << outcome.failure;
        EXPECT_TRUE(outcome.failure.ends_with(" free). Nothing was deleted; make room and start it again."))
            << outcome.failure;
        EXPECT_EQ(Differences(WithoutBackup(scene.Folders()), WithoutBackup(before)), std::vector<std::string>{});
        ExpectNothingLost(scene, before);
    }
}

// Written in place by another process before the backup is secured, a file
// the run deletes is deleted as it then is, and Restore brings that back; a
// file the run rewrites from what it read (the units' directory) stops the
// run there, as either does when written after. A write that stops the run
// stays, and Restore does not undo it.
TEST(WorldChanges, AFileWrittenInPlaceIsBackedUpAsDeletedOrStopsTheRun) {
    const std::string deleted = " changed during the run. Nothing after it was deleted; Restore brings back what was.";
    const std::string changed = " changed during the run. Nothing after it was changed; Restore brings back what was.";
    const struct {
        std::string what;
        std::string file;
        CallKind writtenBefore;
        std::string beforePath;
        std::string failure;
    } cases[] = {
        {"deleted, before the backup is secured", "det00012.dta", CallKind::FinishCopies, "", ""},
        {"deleted, after the backup is secured", "det00012.dta", CallKind::DeleteFile, "units/int00012.unt",
         "det00012.dta" + deleted},
        {"rewritten, before the backup is secured", "units.dir", CallKind::FinishCopies, "", "units.dir" + changed},
        {"rewritten, after the backup is secured", "units.dir", CallKind::DeleteFile, "units/int00012.unt",
         "units.dir" + changed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        DatabaseBuilder build(scene.data());
        BuildSweepDatabase(build);
        const fs::path file = scene.data() / c.file;
        Bytes written = ReadBytes(file);
        written.back() ^= 0x5a;
        const FolderState before = scene.Folders();

        test::NativeFileSystem posix;
        FaultFileSystem fs(posix);
        fs.Before(c.writtenBefore, c.beforePath, [&] {
            InAnotherProcess([&] {
                const int fd = open(file.c_str(), O_WRONLY);
                if (fd < 0 || pwrite(fd, written.data(), written.size(), 0) != static_cast<ssize_t>(written.size()))
                    _exit(1);
                close(fd);
            });
        });
        const RunOutcome outcome = DeleteAsGo(fs, scene.data(), SweepSelection());
        EXPECT_EQ(outcome.failure, c.failure);
        if (c.failure.empty()) {
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_EQ(ReadBytes(file), written);
        }

        ASSERT_EQ(RestoreAll(scene.data()).failure, "");
        EXPECT_EQ(ReadBytes(file), written);
        std::vector<std::string> left = Differences(WithoutBackup(scene.Folders()), WithoutBackup(before));
        EXPECT_EQ(left, std::vector<std::string>{"data/" + c.file});
    }
}

// Another process moves doomed files away and back without pause, as the
// traffic system's own tools do, while runs go on: whatever each run meets
// (a file passed over as missing, one that is back, one whose identity
// changed), Restore then gives every file back.
TEST(WorldChanges, FilesMovedAwayAndBackByAnotherProcessAreNeverLost) {
    const std::vector<std::string> moved = {"det00012.dta", "det00014.dta", "link0005.dta", "units/int00012.unt",
                                            "lnkh0005.001"};
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Scene scene;
        DatabaseBuilder build(scene.data());
        BuildSweepDatabase(build);
        const FolderState before = scene.Folders();
        auto awayOf = [&](const std::string& name) {
            const fs::path file = scene.data() / name;
            return file.parent_path() / ("." + file.filename().string() + ".away");
        };

        // The mover starts once the run has checked that the folder is the one it
        // loaded (a file moved before that stops the run before anything is copied).
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        const pid_t mover = fork();
        ASSERT_GE(mover, 0);
        if (mover == 0) {
            close(start[1]);
            char go;
            if (read(start[0], &go, 1) != 1) _exit(0);
            // Each file away about half of the time, so that runs meet it both ways.
            for (;;) {
                for (const std::string& name : moved) rename((scene.data() / name).c_str(), awayOf(name).c_str());
                usleep(300);
                for (const std::string& name : moved) rename(awayOf(name).c_str(), (scene.data() / name).c_str());
                usleep(300);
            }
        }
        close(start[0]);
        test::NativeFileSystem posix;
        FaultFileSystem fs(posix);
        fs.Before(CallKind::CopyFile, "units.dir", [&] { (void)!write(start[1], "g", 1); });
        const RunOutcome outcome = DeleteAsGo(fs, scene.data(), SweepSelection());
        close(start[1]);
        kill(mover, SIGKILL);
        waitpid(mover, nullptr, 0);
        for (const std::string& name : moved)
            if (fs::exists(awayOf(name))) fs::rename(awayOf(name), scene.data() / name);

        EXPECT_TRUE(outcome.failure.empty() || outcome.failure.ends_with(" changed during the run. Nothing after it "
                                                                         "was deleted; Restore brings back what was."))
            << outcome.failure;
        ASSERT_EQ(RestoreAll(scene.data()).failure, "");
        EXPECT_EQ(Differences(WithoutBackup(scene.Folders()), WithoutBackup(before)), std::vector<std::string>{});
    }
}

// The units folder, or the backup's, renamed away and a link to the canary
// put in its place once the run has opened it: the run goes on in the folder
// it opened, and the canary is never touched.
TEST(WorldChanges, AFolderSwappedForALinkDuringTheRunIsNeverFollowed) {
    for (const std::string folder : {"units", "restore/units"}) {
        SCOPED_TRACE(folder);
        Scene scene;
        DatabaseBuilder build(scene.data());
        BuildSweepDatabase(build);
        WriteBytes(scene.canary() / "int00012.unt", {0xCA});
        WriteBytes(scene.canary() / "phs00012.001", {0xFE});
        const FolderState canary = scene.Canary();
        const fs::path swapped = scene.data() / folder;
        const fs::path away = scene.data() / (folder + ".away");

        const RunOutcome outcome = DeleteWithChangeAfterBackup(scene, [&] {
            fs::rename(swapped, away);
            fs::create_symlink(scene.canary(), swapped);
        });
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(Differences(scene.Canary(), canary), std::vector<std::string>{});
        if (folder == "units") {
            EXPECT_FALSE(fs::exists(away / "int00012.unt"));
            EXPECT_FALSE(fs::exists(away / "phs00012.001"));
            EXPECT_EQ(ReadBytes(away / "int00013.unt"), Bytes{7});
        } else {
            EXPECT_EQ(ReadBytes(away / "int00012.unt"), Bytes{4});
            EXPECT_EQ(ReadBytes(away / "phs00012.001"), Bytes{5});
        }
    }
}

// The same during a Restore: the units folder swapped for a link to the
// canary just before the first unit file is copied back.
TEST(WorldChanges, AFolderSwappedForALinkDuringARestoreIsNeverFollowed) {
    Scene scene;
    DatabaseBuilder build(scene.data());
    BuildSweepDatabase(build);
    {
        test::NativeFileSystem fs;
        ASSERT_EQ(DeleteAsGo(fs, scene.data(), SweepSelection()).failure, "");
    }
    WriteBytes(scene.canary() / "other.dat", {0xCA});
    const FolderState canary = scene.Canary();

    test::NativeFileSystem posix;
    FaultFileSystem fs(posix);
    fs.Before(CallKind::CopyFile, "restore/units/int00012.unt", [&] {
        InAnotherProcess([&] {
            fs::rename(scene.data() / "units", scene.data() / "units.away");
            fs::create_symlink(scene.canary(), scene.data() / "units");
        });
    });
    EXPECT_NO_THROW(RestoreBackup(Backup{DatabaseFolder(fs, scene.data())}));
    EXPECT_EQ(Differences(scene.Canary(), canary), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(scene.data() / "units.away" / "int00012.unt"), Bytes{4});
    EXPECT_EQ(ReadBytes(scene.data() / "units.away" / "phs00012.001"), Bytes{5});
}

// "other/datalink" leads to the real "data"; "other/divr" beside the link is
// a decoy. The routes of the removed sections go from the "divr" beside the
// real folder, with their copies, and the decoy stays as it was.
TEST(WorldChanges, ADatabaseReachedThroughALinkUsesTheRouteFolderBesideItsRealPlace) {
    Scene scene;
    DatabaseBuilder build(scene.data());
    BuildSweepDatabase(build);
    fs::create_directories(scene.root() / "other" / "divr");
    fs::create_symlink(scene.data(), scene.root() / "other" / "datalink");
    const Bytes decoy = Concat({Bytes(20), Int32(1)});
    WriteBytes(scene.root() / "other" / "divr" / "div00001.rte", decoy);
    const FolderState before = scene.Folders();

    test::NativeFileSystem fs;
    EXPECT_EQ(DeleteAsGo(fs, scene.root() / "other" / "datalink", SweepSelection()).failure, "");
    EXPECT_EQ(ReadBytes(scene.root() / "other" / "divr" / "div00001.rte"), decoy);
    const FolderState after = scene.Folders();
    EXPECT_EQ(after.count("divr/div00001.rte"), 0u);
    EXPECT_EQ(after.count("divr/div00003.rte"), 0u);
    EXPECT_EQ(after.at("divr/div00002.rte"), before.at("divr/div00002.rte"));
    EXPECT_EQ(after.at("data/restore/divr/div00001.rte"), before.at("divr/div00001.rte"));
}

// Whether the folder is unreadable for real (as an unprivileged user, since
// root reads every folder) or the listing fails in the fault double, the run
// stops naming it before it changes anything.
RunOutcome DeleteAsUnprivilegedUser(const Scene& scene, const fs::path& unreadable) {
    if (geteuid() != 0) {
        chmod(unreadable.c_str(), 0300);
        test::NativeFileSystem fs;
        RunOutcome outcome = DeleteAsGo(fs, scene.data(), SweepSelection());
        chmod(unreadable.c_str(), 0755);
        return outcome;
    }
    constexpr uid_t kNobody = 65534;
    for (const auto& entry : fs::recursive_directory_iterator(scene.root()))
        lchown(entry.path().c_str(), kNobody, kNobody);
    chown(scene.root().c_str(), kNobody, kNobody);
    chmod(unreadable.c_str(), 0300);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {"pipe failed", {}};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        std::string failure = "could not drop privileges";
        if (setresgid(kNobody, kNobody, kNobody) == 0 && setresuid(kNobody, kNobody, kNobody) == 0) {
            test::NativeFileSystem fs;
            failure = DeleteAsGo(fs, scene.data(), SweepSelection()).failure;
        }
        (void)!write(pipeFds[1], failure.data(), failure.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string failure;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, n);
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    chmod(unreadable.c_str(), 0755);
    return {failure, {}};
}

TEST(WorldChanges, AFolderThatCannotBeListedStopsTheRunNamingIt) {
    const std::string denied = " (" + IoStatus::Failed(IoCondition::AccessDenied).Text() + ")";
    const struct {
        std::string folder;  // as the fault double names it
        fs::path onDisk;
        std::string failure;
    } cases[] = {
        {"", "data", "Cannot read the folder data" + denied},
        {"units", "data/units", "Cannot read the folder units" + denied},
        {"divr", "divr", "Cannot read the folder divr" + denied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onDisk.string());
        {
            Scene scene;
            DatabaseBuilder build(scene.data());
            BuildSweepDatabase(build);
            const FolderState before = scene.Folders();
            test::NativeFileSystem posix;
            FaultFileSystem fs(posix);
            fs.FailEvery(CallKind::List, c.folder, Fault::ListFails);
            EXPECT_EQ(DeleteAsGo(fs, scene.data(), SweepSelection()).failure, c.failure);
            EXPECT_EQ(Differences(scene.Folders(), before), std::vector<std::string>{});
        }
        {
            Scene scene;
            DatabaseBuilder build(scene.data());
            BuildSweepDatabase(build);
            const FolderState before = scene.Folders();
            EXPECT_EQ(DeleteAsUnprivilegedUser(scene, scene.root() / c.onDisk).failure, c.failure);
            EXPECT_EQ(Differences(scene.Folders(), before), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace vardeck::test
