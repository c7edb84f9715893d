// PosixFileSystem's locks, atomic writes and copies.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "platform_fixture.h"

namespace vardeck {
namespace {

namespace fs = std::filesystem;
using test::AsBytes;
using test::CanHold;
using test::EntriesOf;
using test::HeldLock;
using test::ReadText;
using test::ReadThrough;
using test::WriteText;

// Makes every write beyond the given size fail with EFBIG, so a write can be
// made to fail half-way even as root.
class FileSizeLimit {
public:
    // Going over the limit raises SIGXFSZ, which by default ends the process; with the signal
    // ignored, the write returns EFBIG instead. The limit holds for the whole process, so the
    // object should live only around the calls meant to fail.
    explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays, because without it an ordinary
        // user could not raise the soft one again afterwards.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back before the handler: in the other order a write in between could
        // still end the process.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

// lstat looks at the entry itself, not at what a link leads to. The mask drops the file type and
// keeps the permission, set-id and sticky bits, so a result compares directly with 0640.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// The owner a file of the traffic system's own account has; only root can give it.
constexpr uid_t kOtherOwner = 4321;

uid_t OwnerOf(const fs::path& path) {
    struct stat st {};
    // EXPECT, since ASSERT can't be used in a function that returns a value. If lstat fails, the
    // zeroed struct gives owner 0, but the test has already failed.
    EXPECT_EQ(lstat(path.c_str(), &st), 0);
    return st.st_uid;
}

// Does nothing for an ordinary user, who may not give files away. A failing ASSERT leaves only
// this helper, not the test that called it.
void GiveToOtherOwner(const fs::path& path) {
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), kOtherOwner, kOtherOwner), 0);
    }
}

// As root this is 4321, the owner set by GiveToOtherOwner; otherwise the files belong to the user
// running the tests.
uid_t ExpectedOwner() { return geteuid() == 0 ? kOtherOwner : geteuid(); }

class PosixWrites : public ::testing::Test {
protected:
    // The members are built before this body runs, so Disk can already use scratch. The folder has
    // to exist because a copy does not create its target folder.
    PosixWrites() { fs::create_directories(Disk("restore")); }

    FolderPath Data() const { return {scratch.data(), {}}; }
    FolderPath Restore() const { return Data().Sub("restore"); }
    FilePath File(std::string leaf) const { return In(Data(), std::move(leaf)); }
    fs::path Disk(const std::string& relative) const { return scratch.data() / relative; }

    test::ScratchFolder scratch;
    PosixFileSystem posix;
};

TEST_F(PosixWrites, LockHeldByAnotherProcessRefusesEveryExclusiveUse) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared lock" : "exclusive lock");
        // Written anew in each round, as the first round ends by deleting UNITS.DIR.
        WriteText(Disk("UNITS.DIR"), "units");
        WriteText(Disk("other.dir"), "other");
        WriteText(Disk("restore/units.dir"), "older copy");
        const auto before = test::Snapshot(scratch.root());
        test::OpenFoldersAfresh(posix);  // the files were made behind its back
        {
            // The lock is on UNITS.DIR while the calls name units.dir, so the refusal must come
            // from the file found, not from the spelling.
            HeldLock lock(Disk("UNITS.DIR"), shared);
            EXPECT_EQ(ReadThrough(posix, File("units.dir")).failure, IoCondition::Locked);
            // The shared mode reads on in both rounds, even beside an exclusive lock.
            EXPECT_EQ(ReadThrough(posix, File("units.dir"), OpenMode::ReadWriteShared).text, "units");
            // A locked source is Failed with Locked, not SourceMissing: the caller can tell a file
            // in use from one that is not there.
            const CopyResult from = posix.CopyFile(File("units.dir"), In(Restore(), "units.dir"));
            EXPECT_EQ(from.outcome, CopyOutcome::Failed);
            EXPECT_EQ(from.status.condition, IoCondition::Locked);
            const CopyResult onto = posix.CopyFile(File("other.dir"), File("units.dir"));
            EXPECT_EQ(onto.outcome, CopyOutcome::Failed);
            EXPECT_EQ(onto.status.condition, IoCondition::Locked);
            EXPECT_EQ(posix.WriteFile(File("units.dir"), AsBytes("new")).condition, IoCondition::Locked);
            EXPECT_FALSE(posix.DeleteFile(File("units.dir")).ok());
            // Compared while the lock is still held: neither the refused copies nor the refused
            // write left a trace, not even a temporary file.
            EXPECT_EQ(test::Snapshot(scratch.root()), before);
        }
        // With the lock released, the same calls succeed, so the lock alone had stopped them.
        EXPECT_EQ(ReadThrough(posix, File("units.dir")).text, "units");
        EXPECT_TRUE(posix.DeleteFile(File("units.dir")).ok());
    }
}

TEST_F(PosixWrites, ExclusiveOpenHoldsTheFileUntilClosed) {
    WriteText(Disk("dets.dir"), "0123456789");
    std::unique_ptr<ReadableFile> file;
    ASSERT_TRUE(posix.Open(File("dets.dir"), OpenMode::ReadExclusive, &file).ok());
    // The open file itself holds the lock, so nobody else can take it until the object is
    // destroyed.
    EXPECT_FALSE(CanHold(Disk("dets.dir")));
    EXPECT_EQ(file->Size(), 10u);
    char buffer[8];
    std::size_t got = 0;
    EXPECT_TRUE(file->Read(buffer, 4, &got).ok());
    EXPECT_EQ(got, 4u);
    // Asks for 8 bytes when 4 of the 10 are already read. A short read is no error, and neither is
    // the next one, at the end, which gives 0.
    EXPECT_TRUE(file->Read(buffer, 8, &got).ok());
    EXPECT_EQ(got, 6u);  // the rest
    EXPECT_TRUE(file->Read(buffer, 8, &got).ok());
    EXPECT_EQ(got, 0u);
    file.reset();
    EXPECT_TRUE(CanHold(Disk("dets.dir")));

    // A file opened in shared mode leaves the lock free for others while it is open.
    ASSERT_TRUE(posix.Open(File("dets.dir"), OpenMode::ReadWriteShared, &file).ok());
    EXPECT_TRUE(CanHold(Disk("dets.dir")));
}

TEST_F(PosixWrites, WriteFileReplacesContentAndKeepsOwnerAndPermissionBits) {
    // The old content is longer than the new, so a write over it without cutting it short would
    // leave a tail.
    WriteText(Disk("units.dir"), "a much longer old content");
    GiveToOtherOwner(Disk("units.dir"));
    fs::permissions(Disk("units.dir"), fs::perms(0640));

    ASSERT_TRUE(posix.WriteFile(File("units.dir"), AsBytes("new")).ok());
    EXPECT_EQ(ReadText(Disk("units.dir")), "new");
    EXPECT_EQ(ModeOf(Disk("units.dir")), 0640u);
    EXPECT_EQ(OwnerOf(Disk("units.dir")), ExpectedOwner());
    // Empty content is a valid write and makes an empty file rather than none.
    ASSERT_TRUE(posix.WriteFile(File("empty.lst"), {}).ok());
    EXPECT_EQ(ReadText(Disk("empty.lst")), "");
    // The full list of names also shows that no temporary file stayed behind.
    EXPECT_EQ(EntriesOf(scratch.data()), (std::vector<std::string>{"empty.lst", "restore", "units.dir"}));
}

TEST_F(PosixWrites, FailedWriteOrCopyLeavesTheOldFileAndNoTemporary) {
    WriteText(Disk("units.dir"), "old units");
    WriteText(Disk("restore/big.dta"), "old copy");
    WriteText(Disk("big.dta"), std::string(100, 'x'));
    fs::create_directories(Disk("folder.dta"));
    const auto before = test::Snapshot(scratch.root());
    {
        // 20 bytes are allowed and both contents have 100, so each write fails part of the way
        // through, while the old files, 9 and 8 bytes long, must stay whole.
        FileSizeLimit limit(20);
        EXPECT_EQ(posix.WriteFile(File("units.dir"), AsBytes(std::string(100, 'n'))).condition, IoCondition::Other);
        const CopyResult copy = posix.CopyFile(File("big.dta"), In(Restore(), "big.dta"));
        EXPECT_EQ(copy.outcome, CopyOutcome::Failed);
        EXPECT_EQ(copy.status.condition, IoCondition::Other);
    }
    // The size limit is lifted by now, so these two fail because a folder stands at the target,
    // and the one after them because its folder is missing.
    EXPECT_EQ(posix.WriteFile(File("folder.dta"), AsBytes("x")).condition, IoCondition::Other);
    EXPECT_EQ(posix.CopyFile(File("units.dir"), File("folder.dta")).outcome, CopyOutcome::Failed);
    EXPECT_EQ(posix.WriteFile(In(Data().Sub("missing"), "x.dta"), AsBytes("x")).condition, IoCondition::NotFound);

    EXPECT_EQ(test::Snapshot(scratch.root()), before);  // hidden files included: no temporary is left
}

TEST_F(PosixWrites, CopyFileReplacesTheTargetWithTheSourceBytesOwnerModeAndTime) {
    WriteText(Disk("det00012.dta"), "source");
    GiveToOtherOwner(Disk("det00012.dta"));
    fs::permissions(Disk("det00012.dta"), fs::perms(0604));
    // A day back, so that a copy stamped with the current time can't pass by chance. It is set
    // after the content, because writing would renew it.
    const auto sourceTime = fs::last_write_time(Disk("det00012.dta")) - std::chrono::hours(24);
    fs::last_write_time(Disk("det00012.dta"), sourceTime);
    // Longer than "source", so leftover bytes of the old copy would show.
    WriteText(Disk("restore/det00012.dta"), "an older, longer copy");

    ASSERT_EQ(posix.CopyFile(File("det00012.dta"), In(Restore(), "det00012.dta")).outcome, CopyOutcome::Copied);
    EXPECT_EQ(ReadText(Disk("restore/det00012.dta")), "source");
    EXPECT_EQ(ModeOf(Disk("restore/det00012.dta")), 0604u);
    EXPECT_EQ(OwnerOf(Disk("restore/det00012.dta")), ExpectedOwner());
    EXPECT_EQ(fs::last_write_time(Disk("restore/det00012.dta")), sourceTime);
    EXPECT_EQ(EntriesOf(Disk("restore")), std::vector<std::string>{"det00012.dta"});
}

TEST_F(PosixWrites, CopyFileOutcomes) {
    WriteText(Disk("source.dta"), "source");
    fs::create_directories(Disk("folder.dta"));
    fs::create_directories(Disk("restore/folder.dta"));
    // The outcome tells which side failed: whatever is wrong with the source gives SourceMissing,
    // whatever is wrong with the target gives Failed.
    struct Case {
        const char* what;
        FilePath source;
        FilePath target;
        CopyOutcome outcome;
    };
    const Case cases[] = {
        {"missing source", File("missing.dta"), In(Restore(), "missing.dta"), CopyOutcome::SourceMissing},
        {"source is a folder", File("folder.dta"), In(Restore(), "x.dta"), CopyOutcome::SourceMissing},
        {"source folder missing", In(Data().Sub("missing"), "source.dta"), In(Restore(), "x.dta"),
         CopyOutcome::SourceMissing},
        {"target folder missing", File("source.dta"), In(Data().Sub("missing"), "source.dta"), CopyOutcome::Failed},
        {"target is a folder", File("source.dta"), In(Restore(), "folder.dta"), CopyOutcome::Failed},
        {"new target", File("SOURCE.DTA"), In(Restore(), "source.dta"), CopyOutcome::Copied},
    };
    // Each case has its own target, so the order does not matter; c.what names the case that
    // fails.
    for (const auto& c : cases) EXPECT_EQ(posix.CopyFile(c.source, c.target).outcome, c.outcome) << c.what;
    EXPECT_EQ(ReadText(Disk("restore/source.dta")), "source");
}

}  // namespace
}  // namespace vardeck

namespace vardeck {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::WriteText;

// A second name for a file: the same file, never what a link at the source
// leads to; a file at the new name is replaced whole.
TEST_F(PosixWrites, LinkFileGivesTheFileASecondNameAndFollowsNoLink) {
    WriteText(Disk("UNITS.DIR"), "units");
    WriteText(Disk("restore/units.dir"), "older copy");
    // The source is found in another case, and the older copy at the new name gives way without
    // being deleted first.
    ASSERT_TRUE(posix.LinkFile(File("units.dir"), In(Restore(), "units.dir")).ok());
    EXPECT_EQ(ReadText(Disk("restore/units.dir")), "units");
    struct stat original {}, second {};
    ASSERT_EQ(stat(Disk("UNITS.DIR").c_str(), &original), 0);
    ASSERT_EQ(stat(Disk("restore/units.dir").c_str(), &second), 0);
    // Equal inode numbers prove one file with two names; equal text alone would also fit a copy.
    // Both names lie in the same scratch folder, so the device need not be compared.
    EXPECT_EQ(original.st_ino, second.st_ino);

    const fs::path outside = scratch.root() / "outside";
    WriteText(outside, "outside");
    fs::create_symlink(outside, Disk("link.dta"));
    // A link at the source counts as missing: neither the link nor the file it leads to gets a
    // second name.
    EXPECT_EQ(posix.LinkFile(File("link.dta"), In(Restore(), "link.dta")).condition, IoCondition::NotFound);
    EXPECT_EQ(posix.LinkFile(File("missing.dta"), In(Restore(), "missing.dta")).condition, IoCondition::NotFound);
    EXPECT_EQ(test::EntriesOf(Disk("restore")), std::vector<std::string>{"units.dir"});
}

}  // namespace
}  // namespace vardeck

namespace vardeck {
namespace {

// A change that expects a file goes ahead only on that file: not on one put
// in its place, not where none was expected, and after its own rewrite on the
// file it wrote.
TEST_F(PosixWrites, ChangesThatExpectAFileTouchOnlyThatFile) {
    WriteText(Disk("units.dir"), "units");
    std::optional<FileIdentity> copied;
    ASSERT_TRUE(posix.Identify(File("UNITS.DIR"), &copied).ok());
    ASSERT_TRUE(copied);

    FileIdentity written;
    // nullopt means that no file is expected, so an existing units.dir is a change and is left
    // alone.
    EXPECT_EQ(posix.WriteFileIfSame(File("units.dir"), AsBytes("new"), std::nullopt, &written).condition, IoCondition::Changed);
    ASSERT_TRUE(posix.WriteFileIfSame(File("units.dir"), AsBytes("new"), copied, &written).ok());
    EXPECT_EQ(test::ReadText(Disk("units.dir")), "new");
    // The program's own rewrite made the first identity stale. Whoever writes again must pass on
    // the identity handed back in written, which the check below finds on the file.
    EXPECT_EQ(posix.WriteFileIfSame(File("units.dir"), AsBytes("again"), copied, &written).condition, IoCondition::Changed);
    std::optional<FileIdentity> now;
    ASSERT_TRUE(posix.Identify(File("units.dir"), &now).ok());
    EXPECT_EQ(now, written);

    // Put in its place by another program: same bytes, another file.
    WriteText(Disk("other"), "new");
    // The rename puts a different file under the same name with the same bytes, so comparing
    // contents would not notice it.
    fs::rename(Disk("other"), Disk("units.dir"));
    EXPECT_EQ(posix.DeleteFileIfSame(File("units.dir"), written).condition, IoCondition::Changed);
    EXPECT_EQ(test::ReadText(Disk("units.dir")), "new");
    ASSERT_TRUE(posix.Identify(File("units.dir"), &now).ok());
    EXPECT_TRUE(posix.DeleteFileIfSame(File("units.dir"), *now).ok());
    // With the file gone the answer is NotFound, not Changed, even though an identity was
    // expected.
    EXPECT_EQ(posix.DeleteFileIfSame(File("units.dir"), *now).condition, IoCondition::NotFound);
    // The other side of nullopt: with no file at the name, the write goes ahead.
    ASSERT_TRUE(posix.WriteFileIfSame(File("units.dir"), AsBytes("back"), std::nullopt, &written).ok());
}

// Files opened and locked ahead of their deletion go or stay as they would
// one by one: one passed over, one missing, one locked by another process,
// one named in another letter case while a later one of the list is a
// second name of it, one replaced by another program once held ahead, and one
// not in the list at all. Once the list is let go, none is held.
TEST_F(PosixWrites, DeletionsOpenedAheadGoOrStayAsOneByOne) {
    // The files are opened by a thread while the deletions run, so the rounds may meet in
    // different orders; the results must be the same each time.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        for (const char* leaf : {"a.dta", "b.dta", "c.dta", "d.dta", "e.dta", "f.dta"}) WriteText(Disk(leaf), leaf);
        // c2.dta is left over from the round before, and create_hard_link fails on an existing
        // name. In the first round there is nothing to remove, which is no error.
        fs::remove(Disk("c2.dta"));
        fs::create_hard_link(Disk("c.dta"), Disk("c2.dta"));
        // Afresh: the thread looks for C.DTA by that name, and only the deletion finds c.dta.
        PosixFileSystem fresh;
        auto identity = [&](const char* leaf) {
            std::optional<FileIdentity> found;
            EXPECT_TRUE(fresh.Identify(File(leaf), &found).ok());
            return found.value_or(FileIdentity{});
        };
        // Taken before e.dta is replaced, so e will be out of date when its turn comes.
        const FileIdentity a = identity("a.dta"), c = identity("c.dta"), d = identity("d.dta"), e = identity("e.dta"),
                           f = identity("f.dta");
        // Stays locked to the end of the round, which is why d.dta is not among the files checked
        // as free at the end.
        HeldLock held(Disk("d.dta"));
        // b.dta is listed but never deleted, and f.dta is deleted without being listed.
        fresh.DeletionsToCome(std::vector<FilePath>{File("a.dta"), File("b.dta"), File("C.DTA"), File("gone.dta"),
                                                    File("c2.dta"), File("d.dta"), File("e.dta")});
        // e.dta gives way to another file of the same bytes.
        WriteText(Disk("other"), "e.dta");
        // The file opened ahead may be the old or the new one, depending on how far the thread has
        // come; the deletion must report Changed either way.
        fs::rename(Disk("other"), Disk("e.dta"));

        EXPECT_TRUE(fresh.DeleteFileIfSame(File("a.dta"), a).ok());
        // c2.dta, further down the list, is the same file. Holding it ahead must not make this
        // deletion report Locked.
        EXPECT_TRUE(fresh.DeleteFileIfSame(File("C.DTA"), c).ok());
        EXPECT_EQ(fresh.DeleteFileIfSame(File("gone.dta"), a).condition, IoCondition::NotFound);
        EXPECT_EQ(fresh.DeleteFileIfSame(File("d.dta"), d).condition, IoCondition::Locked);
        EXPECT_EQ(fresh.DeleteFileIfSame(File("e.dta"), e).condition, IoCondition::Changed);
        EXPECT_TRUE(fresh.DeleteFileIfSame(File("f.dta"), f).ok());
        // a, c and f are gone. c2.dta stays, since deleting one name leaves the other, and e.dta
        // is now the other program's file.
        EXPECT_EQ(EntriesOf(scratch.data()), (std::vector<std::string>{"b.dta", "c2.dta", "d.dta", "e.dta", "restore"}));
        // An empty list lets go of what is still held ahead: b.dta was passed over and c2.dta
        // never reached, so both must be free again.
        fresh.DeletionsToCome({});
        for (const char* leaf : {"b.dta", "c2.dta"}) EXPECT_TRUE(CanHold(Disk(leaf))) << leaf;
    }
}

}  // namespace
}  // namespace vardeck
