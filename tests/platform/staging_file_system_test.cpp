// Changes staged over the real file system: seen at once by every later call,
// made on disk only by Commit, in order, and on failure exactly as far as one
// change at a time would have gone.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fault_file_system.h"
#include "support/native_file_system.h"
#include "platform/staging_file_system.h"
#include "platform_fixture.h"

namespace vardeck {
namespace {

namespace fs = std::filesystem;
using test::AsBytes;
using test::EntriesOf;
using test::ReadText;
using test::ReadThrough;
using test::WriteText;

class StagingFileSystemTest : public ::testing::Test {
protected:
    StagingFileSystemTest() {
        for (const char* leaf : {"a.dta", "b.dta", "c.dta", "d.dta"}) WriteText(Disk(leaf), std::string("old ") + leaf);
    }

    FilePath File(std::string leaf) const { return In(FolderPath{scratch.data(), {}}, std::move(leaf)); }
    fs::path Disk(const std::string& leaf) const { return scratch.data() / leaf; }

    FileIdentity IdentityOf(const std::string& leaf) {
        std::optional<FileIdentity> identity;
        EXPECT_TRUE(posix.Identify(File(leaf), &identity).ok());
        return identity.value_or(FileIdentity{});
    }

    IoStatus Write(StagingFileSystem& staging, const std::string& leaf, const std::string& text,
                   const std::optional<FileIdentity>& expected, FileIdentity* written = nullptr) {
        FileIdentity ignored;
        return staging.WriteFileIfSame(File(leaf), AsBytes(text), expected, written ? written : &ignored);
    }

    test::ScratchFolder scratch;
    test::NativeFileSystem posix;
    FaultFileSystem faults{posix};
};

TEST_F(StagingFileSystemTest, StagedChangesAreSeenAtOnceAndMadeOnlyByCommit) {
    StagingFileSystem staging(faults, faults.StartWriteBatch());
    ASSERT_TRUE(Write(staging, "A.DTA", "new a", IdentityOf("a.dta")).ok());
    ASSERT_TRUE(staging.DeleteFileIfSame(File("b.dta"), IdentityOf("b.dta")).ok());
    ASSERT_TRUE(Write(staging, "e.dta", "created", std::nullopt).ok());

    EXPECT_EQ(ReadThrough(staging, File("a.dta")).text, "new a");
    EXPECT_FALSE(staging.FileExists(File("b.dta")));
    std::vector<std::string> names;
    ASSERT_TRUE(staging.List(FolderPath{scratch.data(), {}}, NamePattern::Glob("*.dta"), &names).ok());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.dta", "c.dta", "d.dta", "e.dta"}));
    // Nothing on disk yet but hidden temporaries.
    EXPECT_EQ(ReadText(Disk("a.dta")), "old a.dta");
    EXPECT_TRUE(fs::exists(Disk("b.dta")));
    EXPECT_FALSE(fs::exists(Disk("e.dta")));

    EXPECT_EQ(staging.Commit(), std::nullopt);
    EXPECT_EQ(ReadText(Disk("a.dta")), "new a");
    EXPECT_EQ(ReadText(Disk("e.dta")), "created");
    EXPECT_EQ(EntriesOf(scratch.data()), (std::vector<std::string>{"a.dta", "c.dta", "d.dta", "e.dta"}));
    EXPECT_EQ(faults.calls().back().kind, CallKind::MakeWrite);
}

// A rewrite, a second rewrite and a deletion of one name, each expecting what the one before leaves.
TEST_F(StagingFileSystemTest, EachChangeOfANameExpectsWhatTheChangeBeforeItLeaves) {
    StagingFileSystem staging(faults, faults.StartWriteBatch());
    const FileIdentity original = IdentityOf("a.dta");
    FileIdentity first, second;
    ASSERT_TRUE(Write(staging, "a.dta", "first", original, &first).ok());
    EXPECT_EQ(Write(staging, "a.dta", "stale", original).condition, IoCondition::Changed);
    ASSERT_TRUE(Write(staging, "a.dta", "second", first, &second).ok());
    std::optional<FileIdentity> seen;
    ASSERT_TRUE(staging.Identify(File("a.dta"), &seen).ok());
    EXPECT_EQ(seen, second);
    ASSERT_TRUE(Write(staging, "c.dta", "new c", IdentityOf("c.dta")).ok());
    ASSERT_TRUE(staging.DeleteFileIfSame(File("a.dta"), second).ok());
    EXPECT_EQ(staging.DeleteFileIfSame(File("a.dta"), second).condition, IoCondition::NotFound);

    EXPECT_EQ(staging.Commit(), std::nullopt);
    EXPECT_EQ(EntriesOf(scratch.data()), (std::vector<std::string>{"b.dta", "c.dta", "d.dta"}));
    EXPECT_EQ(ReadText(Disk("c.dta")), "new c");
}

// Four changes staged in order: write a, delete b, write c, write d. Change k
// fails when it is made; the table says how, and what the commit does.
TEST_F(StagingFileSystemTest, AChangeThatCannotBeMadeLeavesThoseBeforeItMadeAndThoseAfterItUntouched) {
    enum class Way { FlushFails, RenameFails, ReplacedByAnother, DeleteFails };
    struct Case {
        int k;
        Way way;
        IoCondition failure;  // of the change that stops the commit; None when none does
        bool stops;  // false: a deletion that fails is passed over
    };
    using enum IoCondition;
    const Case cases[] = {
        {1, Way::FlushFails, Other, true},         {1, Way::RenameFails, Other, true},
        {1, Way::ReplacedByAnother, Changed, true}, {2, Way::DeleteFails, None, false},
        {2, Way::ReplacedByAnother, Changed, true}, {3, Way::FlushFails, Other, true},
        {3, Way::RenameFails, Other, true},         {4, Way::ReplacedByAnother, Changed, true},
        {4, Way::RenameFails, Other, true},
    };
    const char* leaves[] = {"a.dta", "b.dta", "c.dta", "d.dta"};
    for (const Case& c : cases) {
        SCOPED_TRACE("change " + std::to_string(c.k) + ", way " + std::to_string(static_cast<int>(c.way)));
        for (const char* leaf : leaves) {
            fs::remove(Disk(leaf));
            WriteText(Disk(leaf), std::string("old ") + leaf);
        }
        test::NativeFileSystem real;
        FaultFileSystem fault(real);
        StagingFileSystem staging(fault, fault.StartWriteBatch());
        for (int i = 1; i <= 4; ++i) {
            const std::string leaf = leaves[i - 1];
            const FileIdentity now = IdentityOf(leaf);
            ASSERT_TRUE((i == 2 ? staging.DeleteFileIfSame(File(leaf), now) : Write(staging, leaf, "new " + leaf, now)).ok());
        }
        const std::string failing = leaves[c.k - 1];
        switch (c.way) {
            case Way::FlushFails: fault.FailEvery(CallKind::MakeWrite, failing, Fault::WriteError); break;
            case Way::RenameFails: fault.FailEvery(CallKind::MakeWrite, failing, Fault::RenameFails); break;
            case Way::DeleteFails: fault.FailEvery(CallKind::MakeDeletion, failing, Fault::DeleteFails); break;
            case Way::ReplacedByAnother:
                WriteText(Disk(".other"), "another file");
                fs::rename(Disk(".other"), Disk(failing));
                break;
        }

        const std::optional<StagingFileSystem::Unmade> unmade = staging.Commit();
        ASSERT_EQ(unmade.has_value(), c.stops);
        if (c.stops) {
            EXPECT_EQ(unmade->file.leaf, failing);
            EXPECT_EQ(unmade->deletion, c.k == 2);
            EXPECT_EQ(unmade->status.condition, c.failure);
        }
        for (int i = 1; i <= 4; ++i) {
            const std::string leaf = leaves[i - 1];
            const bool made = i < c.k || (!c.stops && i != c.k);
            std::string expected = made ? (i == 2 ? "" : "new " + leaf) : "old " + leaf;
            if (i == c.k && c.way == Way::ReplacedByAnother) expected = "another file";
            EXPECT_EQ(fs::exists(Disk(leaf)) ? ReadText(Disk(leaf)) : "", expected) << leaf;
        }
        // No temporary is left, made or dropped.
        for (const std::string& entry : EntriesOf(scratch.data())) EXPECT_FALSE(entry.starts_with(".")) << entry;
    }
}

// A write staged on a name another process has locked fails at once, as the
// one-at-a-time write would; a lock taken later fails the change when it is made.
TEST_F(StagingFileSystemTest, AFileHeldByAnotherProcessIsNeverReplaced) {
    StagingFileSystem staging(posix, posix.StartWriteBatch());
    {
        test::HeldLock held(Disk("a.dta"));
        EXPECT_EQ(Write(staging, "a.dta", "new a", IdentityOf("a.dta")).condition, IoCondition::Locked);
    }
    ASSERT_TRUE(Write(staging, "b.dta", "new b", IdentityOf("b.dta")).ok());
    std::optional<StagingFileSystem::Unmade> unmade;
    {
        test::HeldLock held(Disk("b.dta"));
        unmade = staging.Commit();
    }
    ASSERT_TRUE(unmade.has_value());
    EXPECT_EQ(unmade->status.condition, IoCondition::Locked);
    // Read once let go: on Windows the holder denies every other open, reads too.
    EXPECT_EQ(ReadText(Disk("b.dta")), "old b.dta");
}

}  // namespace
}  // namespace vardeck
