// Batches of copies on the real file system: nothing bears a new name before
// Finish, and what Finish cannot name leaves no trace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/posix/posix_copy_batch.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_io.h"
#include "platform_fixture.h"

namespace vardeck {
namespace {

namespace fs = std::filesystem;
using test::EntriesOf;
using test::HeldLock;
using test::ReadText;
using test::WriteText;

class PosixCopyBatchTest : public ::testing::Test {
protected:
    PosixCopyBatchTest() {
        fs::create_directories(Disk("restore"));
        WriteText(Disk("a.dta"), "new a");
        WriteText(Disk("b.dta"), "new b");
        WriteText(Disk("c.dta"), "new c");
        WriteText(Disk("restore/b.dta"), "old b");
    }

    FolderPath Data() const { return {scratch.data(), {}}; }
    FilePath File(std::string leaf) const { return In(Data(), std::move(leaf)); }
    FilePath Copy(std::string leaf) const { return In(Data().Sub("restore"), std::move(leaf)); }
    fs::path Disk(const std::string& relative) const { return scratch.data() / relative; }

    // Copies each file of the database folder to the same name in the backup.
    void CopyEach(CopyBatch& batch, std::initializer_list<const char*> leaves) {
        for (const char* leaf : leaves)
            ASSERT_EQ(batch.Copy(File(leaf), Copy(leaf)).outcome, CopyOutcome::Copied) << leaf;
    }

    test::ScratchFolder scratch;
    PosixFileSystem posix;
};

TEST_F(PosixCopyBatchTest, CopiesTakeTheirNamesOnlyWhenTheBatchIsFinished) {
    const auto batch = posix.StartCopyBatch();
    CopyEach(*batch, {"a.dta", "b.dta"});

    EXPECT_FALSE(fs::exists(Disk("restore/a.dta")));
    EXPECT_EQ(ReadText(Disk("restore/b.dta")), "old b");

    ASSERT_TRUE(batch->Finish().ok());
    EXPECT_EQ(ReadText(Disk("restore/a.dta")), "new a");
    EXPECT_EQ(ReadText(Disk("restore/b.dta")), "new b");
    EXPECT_EQ(EntriesOf(Disk("restore")), (std::vector<std::string>{"a.dta", "b.dta"}));  // no temporary left
}

TEST_F(PosixCopyBatchTest, AnUnfinishedBatchLeavesNothingBehind) {
    const auto before = test::Snapshot(scratch.root());
    {
        const auto batch = posix.StartCopyBatch();
        CopyEach(*batch, {"a.dta", "b.dta"});
    }
    EXPECT_EQ(test::Snapshot(scratch.root()), before);
    EXPECT_FALSE(posix.FileExists(Copy("a.dta")));  // nor in the program's listing of the folder
}

TEST_F(PosixCopyBatchTest, ALaterCopyOntoANameOfTheBatchWinsUnderTheFirstName) {
    const auto batch = posix.StartCopyBatch();
    ASSERT_EQ(batch->Copy(File("a.dta"), Copy("t.dta")).outcome, CopyOutcome::Copied);
    ASSERT_EQ(batch->Copy(File("c.dta"), Copy("T.DTA")).outcome, CopyOutcome::Copied);
    ASSERT_TRUE(batch->Finish().ok());
    EXPECT_EQ(EntriesOf(Disk("restore")), (std::vector<std::string>{"b.dta", "t.dta"}));
    EXPECT_EQ(ReadText(Disk("restore/t.dta")), "new c");
}

TEST_F(PosixCopyBatchTest, ALockedTargetFailsItsOwnCopyOnly) {
    HeldLock held(Disk("restore/b.dta"));
    const auto batch = posix.StartCopyBatch();
    CopyEach(*batch, {"a.dta"});
    const CopyResult locked = batch->Copy(File("b.dta"), Copy("b.dta"));
    EXPECT_EQ(locked.outcome, CopyOutcome::Failed);
    EXPECT_EQ(locked.status.condition, IoCondition::Locked);
    ASSERT_TRUE(batch->Finish().ok());
    EXPECT_EQ(ReadText(Disk("restore/a.dta")), "new a");
    EXPECT_EQ(ReadText(Disk("restore/b.dta")), "old b");
}

TEST_F(PosixCopyBatchTest, ReplacesMoreFilesThanItHoldsLocksAtOnce) {
    const std::size_t count = PosixCopyBatch::kMaxHeldLocks + 3;
    for (std::size_t i = 0; i < count; ++i) {
        WriteText(Disk("f" + std::to_string(i) + ".dta"), "new " + std::to_string(i));
        WriteText(Disk("restore/f" + std::to_string(i) + ".dta"), "old");
    }
    const auto batch = posix.StartCopyBatch();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string leaf = "f" + std::to_string(i) + ".dta";
        ASSERT_EQ(batch->Copy(File(leaf), Copy(leaf)).outcome, CopyOutcome::Copied) << leaf;
    }
    ASSERT_TRUE(batch->Finish().ok());
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(ReadText(Disk("restore/f" + std::to_string(i) + ".dta")), "new " + std::to_string(i));
}

// A name that cannot be given stops Finish there: the copies before it stand,
// the rest are dropped, and the batch can go on.
TEST_F(PosixCopyBatchTest, FinishNamesInOrderUpToTheFirstNameItCannotGive) {
    const auto batch = posix.StartCopyBatch();
    CopyEach(*batch, {"a.dta", "b.dta", "c.dta"});
    fs::remove(Disk("restore/b.dta"));
    fs::create_directories(Disk("restore/b.dta"));
    WriteText(Disk("restore/b.dta/inside"), "keeps the folder from being replaced");

    EXPECT_NE(batch->Finish().condition, IoCondition::None);
    EXPECT_EQ(ReadText(Disk("restore/a.dta")), "new a");
    EXPECT_TRUE(fs::is_directory(Disk("restore/b.dta")));
    EXPECT_EQ(EntriesOf(Disk("restore")), (std::vector<std::string>{"a.dta", "b.dta"}));
    EXPECT_FALSE(posix.FileExists(Copy("c.dta")));

    CopyEach(*batch, {"c.dta"});
    ASSERT_TRUE(batch->Finish().ok());
    EXPECT_EQ(ReadText(Disk("restore/c.dta")), "new c");
}

// A restore's batch names every copy it can: one whose name cannot be given is
// left out alone, and reported once.
TEST_F(PosixCopyBatchTest, ACopyBackBatchLeavesOutOnlyTheCopiesItCannotName) {
    const auto batch = posix.StartCopyBackBatch();
    CopyEach(*batch, {"a.dta", "b.dta", "c.dta"});
    fs::remove(Disk("restore/b.dta"));
    fs::create_directories(Disk("restore/b.dta"));
    WriteText(Disk("restore/b.dta/inside"), "keeps the folder from being replaced");

    EXPECT_TRUE(batch->Finish().ok());
    const std::vector<FilePath> leftOut = batch->TakeLeftOut();
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].Display(), Copy("b.dta").Display());
    EXPECT_EQ(ReadText(Disk("restore/a.dta")), "new a");
    EXPECT_EQ(ReadText(Disk("restore/c.dta")), "new c");
    EXPECT_EQ(EntriesOf(Disk("restore")), (std::vector<std::string>{"a.dta", "b.dta", "c.dta"}));
    EXPECT_TRUE(batch->TakeLeftOut().empty());
}

bool SameFile(const fs::path& a, const fs::path& b) { return fs::equivalent(a, b); }

// A run stopped before deleting leaves the backup's copy a second name of the
// file still in place: restoring it writes nothing, so a full disk cannot fail it.
TEST_F(PosixCopyBatchTest, ACopyBackOntoTheSameFileWritesNothing) {
    fs::create_hard_link(Disk("a.dta"), Disk("restore/a.dta"));
    const auto batch = posix.StartCopyBackBatch();
    const CopyResult result = batch->Copy(Copy("a.dta"), File("a.dta"));
    ASSERT_EQ(result.outcome, CopyOutcome::Copied);
    EXPECT_EQ(result.identity.size, 5u);
    EXPECT_TRUE(batch->Finish().ok());
    EXPECT_TRUE(batch->TakeLeftOut().empty());
    EXPECT_TRUE(SameFile(Disk("a.dta"), Disk("restore/a.dta"))) << "no copy took the name";
    EXPECT_EQ(ReadText(Disk("a.dta")), "new a");
    EXPECT_EQ(EntriesOf(Disk("")).size(), 4u) << "no temporary left";
}

// A copy of a file about to be deleted is a second name of it: the same file,
// named at Finish like any copy, replacing an older copy.
TEST_F(PosixCopyBatchTest, ACopyBeforeReplacingIsASecondNameOfTheFile) {
    const auto batch = posix.StartCopyBatch();
    const CopyResult a = batch->CopyBeforeReplacing(File("a.dta"), Copy("a.dta"));
    const CopyResult b = batch->CopyBeforeReplacing(File("b.dta"), Copy("b.dta"));
    ASSERT_EQ(a.outcome, CopyOutcome::Copied);
    ASSERT_EQ(b.outcome, CopyOutcome::Copied);
    EXPECT_TRUE(a.secondName);
    // A free name is taken at once; an older copy is replaced only by Finish.
    EXPECT_TRUE(SameFile(Disk("a.dta"), Disk("restore/a.dta")));
    EXPECT_EQ(ReadText(Disk("restore/b.dta")), "old b");

    ASSERT_TRUE(batch->Finish().ok());
    EXPECT_TRUE(SameFile(Disk("a.dta"), Disk("restore/a.dta")));
    EXPECT_TRUE(SameFile(Disk("b.dta"), Disk("restore/b.dta")));
    EXPECT_EQ(EntriesOf(Disk("restore")), (std::vector<std::string>{"a.dta", "b.dta"}));
    fs::remove(Disk("a.dta"));
    EXPECT_EQ(ReadText(Disk("restore/a.dta")), "new a");
}

// A run stopped before deleting leaves the backup a second name of a file that
// stays; the next run's copies of it must neither take its own lock for
// another's nor leave a temporary behind.
TEST_F(PosixCopyBatchTest, ACopyOntoASecondNameOfItsSource) {
    for (const bool beforeDeleting : {true, false}) {
        SCOPED_TRACE(beforeDeleting ? "before deleting" : "plain copy");
        fs::remove(Disk("restore/b.dta"));
        fs::create_hard_link(Disk("b.dta"), Disk("restore/b.dta"));
        const auto batch = posix.StartCopyBatch();
        const CopyResult b = beforeDeleting ? batch->CopyBeforeReplacing(File("b.dta"), Copy("b.dta"))
                                            : batch->Copy(File("b.dta"), Copy("b.dta"));
        ASSERT_EQ(b.outcome, CopyOutcome::Copied);
        ASSERT_TRUE(batch->Finish().ok());
        EXPECT_EQ(ReadText(Disk("restore/b.dta")), "new b");
        EXPECT_EQ(EntriesOf(Disk("restore")), (std::vector<std::string>{"b.dta"}));
        // A plain copy is a file of its own again: a later change of the original stays out of it.
        EXPECT_EQ(SameFile(Disk("b.dta"), Disk("restore/b.dta")), beforeDeleting);
    }
}

TEST_F(PosixCopyBatchTest, ALockedFileIsNotCopiedBeforeDeleting) {
    HeldLock held(Disk("a.dta"));
    const auto batch = posix.StartCopyBatch();
    const CopyResult a = batch->CopyBeforeReplacing(File("a.dta"), Copy("a.dta"));
    EXPECT_EQ(a.outcome, CopyOutcome::Failed);
    EXPECT_EQ(a.status.condition, IoCondition::Locked);
    ASSERT_TRUE(batch->Finish().ok());
    EXPECT_EQ(EntriesOf(Disk("restore")), (std::vector<std::string>{"b.dta"}));
}

// Whether another process could lock the file now.
bool FreeToLock(const fs::path& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
}

// Sources opened and locked ahead change no copy's outcome: one passed
// over, one locked by another process, one missing, one named in another
// letter case while a later source of the list is a second name of it, and
// one not in the list at all. Once the batch is finished it holds none of them.
TEST_F(PosixCopyBatchTest, SourcesOpenedAheadCopyAsTheyWouldOneByOne) {
    fs::create_hard_link(Disk("c.dta"), Disk("c2.dta"));
    WriteText(Disk("d.dta"), "new d");
    const std::vector<FilePath> sources = {File("a.dta"), File("b.dta"), File("C.DTA"), File("gone.dta"),
                                           File("c2.dta"), File("d.dta")};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        for (const char* leaf : {"a.dta", "c.dta", "c2.dta", "d.dta"}) fs::remove(Disk("restore") / leaf);
        HeldLock held(Disk("d.dta"));
        // Afresh: the thread looks for C.DTA by that name, and only the batch finds c.dta.
        PosixFileSystem fresh;
        const auto batch = fresh.StartCopyBatch();
        batch->SourcesToCome(sources);
        // b.dta is passed over, as a run passes over a file it copied already.
        for (const char* leaf : {"a.dta", "C.DTA", "c2.dta"}) {
            const CopyResult copy = batch->CopyBeforeReplacing(File(leaf), Copy(leaf));
            ASSERT_EQ(copy.outcome, CopyOutcome::Copied) << leaf;
            EXPECT_TRUE(copy.secondName) << leaf;
        }
        EXPECT_EQ(batch->CopyBeforeReplacing(File("gone.dta"), Copy("gone.dta")).outcome, CopyOutcome::SourceMissing);
        const CopyResult locked = batch->CopyBeforeReplacing(File("d.dta"), Copy("d.dta"));
        EXPECT_EQ(locked.outcome, CopyOutcome::Failed);
        EXPECT_EQ(locked.status.condition, IoCondition::Locked);
        EXPECT_EQ(batch->Copy(File("b.dta"), Copy("b.dta")).outcome, CopyOutcome::Copied);
        ASSERT_TRUE(batch->Finish().ok());
        for (const char* leaf : {"a.dta", "b.dta", "c.dta"}) EXPECT_TRUE(FreeToLock(Disk(leaf))) << leaf;
        EXPECT_TRUE(SameFile(Disk("c.dta"), Disk("restore/c2.dta")));
        EXPECT_EQ(ReadText(Disk("restore/b.dta")), "new b");
        EXPECT_EQ(EntriesOf(Disk("restore")), (std::vector<std::string>{"a.dta", "b.dta", "c.dta", "c2.dta"}));
    }
}

// Given the copies' targets, the threads give the second names ahead, each
// as its copy would: a file passed over, a plain copy asked for after all,
// and the copies the batch never reached leave no second name behind.
TEST_F(PosixCopyBatchTest, SecondNamesGivenAheadStandOnlyForTheCopiesMade) {
    fs::create_hard_link(Disk("c.dta"), Disk("c2.dta"));
    for (const char* leaf : {"d.dta", "e.dta", "f.dta", "g.dta"}) WriteText(Disk(leaf), leaf);
    std::vector<FileLink> copies;
    for (const char* leaf : {"a.dta", "e.dta", "C.DTA", "gone.dta", "c2.dta", "d.dta", "g.dta", "f.dta"})
        copies.push_back({File(leaf), Copy(leaf)});
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        for (const auto& entry : fs::directory_iterator(Disk("restore"))) fs::remove(entry.path());
        HeldLock held(Disk("d.dta"));
        PosixFileSystem fresh;
        {
            const auto batch = fresh.StartCopyBatch();
            batch->CopiesToCome(copies);
            // e.dta is passed over; the batch goes before f.dta's turn.
            for (const char* leaf : {"a.dta", "C.DTA", "c2.dta"}) {
                const CopyResult copy = batch->CopyBeforeReplacing(File(leaf), Copy(leaf));
                ASSERT_EQ(copy.outcome, CopyOutcome::Copied) << leaf;
                EXPECT_TRUE(copy.secondName) << leaf;
            }
            EXPECT_EQ(batch->CopyBeforeReplacing(File("gone.dta"), Copy("gone.dta")).outcome,
                      CopyOutcome::SourceMissing);
            EXPECT_EQ(batch->CopyBeforeReplacing(File("d.dta"), Copy("d.dta")).status.condition, IoCondition::Locked);
            const CopyResult plain = batch->Copy(File("g.dta"), Copy("g.dta"));
            ASSERT_EQ(plain.outcome, CopyOutcome::Copied);
            ASSERT_TRUE(batch->Finish().ok());
        }
        EXPECT_TRUE(SameFile(Disk("a.dta"), Disk("restore/a.dta")));
        EXPECT_TRUE(SameFile(Disk("c.dta"), Disk("restore/c2.dta")));
        EXPECT_FALSE(SameFile(Disk("g.dta"), Disk("restore/g.dta")));
        EXPECT_EQ(ReadText(Disk("restore/g.dta")), "g.dta");
        EXPECT_EQ(EntriesOf(Disk("restore")), (std::vector<std::string>{"a.dta", "c.dta", "c2.dta", "g.dta"}));
        for (const char* leaf : {"a.dta", "c.dta", "e.dta", "f.dta", "g.dta"}) EXPECT_TRUE(FreeToLock(Disk(leaf))) << leaf;
    }
}

// Whether some process holds a lock on the file, as the kernel lists them
// (asking by taking one would change what the batch's threads find).
bool ListedAsLocked(const fs::path& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find(" FLOCK ") != std::string::npos && line.find(inode) != std::string::npos) return true;
    return false;
}

// The name of a source held ahead leads to another file by its turn, while
// the file held keeps a name elsewhere: the copy is a second name of the
// file held, and its identity is that file's.
TEST_F(PosixCopyBatchTest, ASecondNameIsOfTheFileHeldWhereverItsNameLeadsSince) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        for (const char* leaf : {"restore/a.dta", "kept.dta", "a.dta"}) fs::remove(Disk(leaf));
        WriteText(Disk("a.dta"), "old a");
        fs::create_hard_link(Disk("a.dta"), Disk("kept.dta"));
        WriteText(Disk("moved.dta"), "moved over a");
        PosixFileSystem fresh;
        const auto batch = fresh.StartCopyBatch();
        batch->SourcesToCome(std::vector<FilePath>{File("a.dta"), File("b.dta")});
        for (int wait = 0; wait < 1000 && !ListedAsLocked(Disk("kept.dta")); ++wait) usleep(1000);
        ASSERT_TRUE(ListedAsLocked(Disk("kept.dta")));
        fs::rename(Disk("moved.dta"), Disk("a.dta"));
        const CopyResult copy = batch->CopyBeforeReplacing(File("a.dta"), Copy("a.dta"));
        ASSERT_EQ(copy.outcome, CopyOutcome::Copied);
        EXPECT_TRUE(copy.secondName);
        ASSERT_TRUE(batch->Finish().ok());
        EXPECT_TRUE(SameFile(Disk("kept.dta"), Disk("restore/a.dta")));
        struct stat made {};
        ASSERT_EQ(stat(Disk("restore/a.dta").c_str(), &made), 0);
        EXPECT_EQ(copy.identity, posix::IdentityOf(made));
    }
}

}  // namespace
}  // namespace vardeck
