// How PosixFileSystem resolves names: letter case, ordinary files, unsafe
// leaves and symlinks, and the cached listing kept in step with its own changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/posix_file_system.h"
#include "platform/text_case.h"
#include "platform_fixture.h"
#include "platform/temporary_name.h"
#include "support/listing.h"

namespace vardeck {
namespace {

namespace fs = std::filesystem;
using test::AsBytes;
using test::EntriesOf;
using test::ReadText;
using test::ReadThrough;
using test::WriteText;

// Each test gets a new fixture, so a listing cached by one test can't reach another. Names go
// through posix, while the results are checked straight on the disk through Disk.
class PosixNames : public ::testing::Test {
protected:
    FolderPath Data() const { return {scratch.data(), {}}; }
    FilePath File(std::string leaf) const { return In(Data(), std::move(leaf)); }
    // Goes round the file system under test: the letter case must match exactly, and posix does
    // not learn of files made this way.
    fs::path Disk(const std::string& relative) const { return scratch.data() / relative; }

    // Declared before posix, so it is destroyed after it: the file system is gone before its
    // folder.
    test::ScratchFolder scratch;
    PosixFileSystem posix;
};

// A folder copied from Windows holds upper-case names, its "units" sub-folder included.
TEST_F(PosixNames, FolderCopiedFromWindowsResolvesInAnyCase) {
    // The names on disk are upper or mixed case, and nearly every request below spells them
    // differently, so an exact lookup alone would fail.
    WriteText(Disk("UNITS.DIR"), "units");
    WriteText(Disk("UNITS/INT00012.UNT"), "int");
    WriteText(Disk("Det00012.Dta"), "det");

    // The path keeps the spelling "units" although the disk has UNITS; every use of it below has
    // to resolve the folder as well as the leaf.
    const FolderPath units = Data().Sub("units");
    EXPECT_TRUE(posix.FolderExists(units));
    EXPECT_EQ(ReadThrough(posix, File("units.dir")).text, "units");
    EXPECT_EQ(ReadThrough(posix, File("units.dir"), OpenMode::ReadWriteShared).text, "units");
    EXPECT_EQ(ReadThrough(posix, In(units, "int00012.unt")).text, "int");
    EXPECT_EQ(ReadThrough(posix, File("DET00012.DTA")).text, "det");
    EXPECT_TRUE(posix.FileExists(File("units.DIR")));
    // The pattern matches in any case, but the listing returns the name as it is spelled on disk.
    EXPECT_EQ(test::Listed(posix, units, NamePattern::Glob("int*.unt")), std::vector<std::string>{"INT00012.UNT"});

    // Writing or copying onto another case replaces the file in place: never a second name.
    ASSERT_TRUE(posix.WriteFile(File("units.dir"), AsBytes("new units")).ok());
    // Both ends are resolved: the source is Det00012.Dta and the target the existing INT00012.UNT,
    // which keeps its spelling and now holds "det".
    ASSERT_EQ(posix.CopyFile(File("det00012.dta"), In(units, "int00012.unt")).outcome, CopyOutcome::Copied);
    EXPECT_EQ(EntriesOf(scratch.data()), (std::vector<std::string>{"Det00012.Dta", "UNITS", "UNITS.DIR"}));
    EXPECT_EQ(EntriesOf(Disk("UNITS")), std::vector<std::string>{"INT00012.UNT"});
    EXPECT_EQ(ReadText(Disk("UNITS.DIR")), "new units");
    EXPECT_EQ(ReadText(Disk("UNITS/INT00012.UNT")), "det");

    // A sub-folder of another case is reused, not created again.
    ASSERT_TRUE(posix.CreateFolder(Data().Sub("Units")).ok());
    EXPECT_EQ(EntriesOf(scratch.data()), (std::vector<std::string>{"Det00012.Dta", "UNITS", "UNITS.DIR"}));

    // Deleting resolves the case too, so the check must look for the name on disk, Det00012.Dta.
    ASSERT_TRUE(posix.DeleteFile(File("det00012.DTA")).ok());
    EXPECT_FALSE(fs::exists(Disk("Det00012.Dta")));
}

TEST_F(PosixNames, ExactNameIsPreferredWhenBothCasesExist) {
    // Two files whose names differ only in case, which needs a case-sensitive disk. The contents
    // tell which one was reached.
    WriteText(Disk("a.dta"), "lower");
    WriteText(Disk("A.DTA"), "upper");

    EXPECT_EQ(ReadThrough(posix, File("a.dta")).text, "lower");
    EXPECT_EQ(ReadThrough(posix, File("A.DTA")).text, "upper");
    // A write that took the first match in any case could land in a.dta, so the other file is read
    // back too.
    ASSERT_TRUE(posix.WriteFile(File("A.DTA"), AsBytes("UPPER")).ok());
    EXPECT_EQ(ReadText(Disk("a.dta")), "lower");

    // Only the exact match goes. A.DTA must survive with the text just written to it.
    ASSERT_TRUE(posix.DeleteFile(File("a.dta")).ok());
    EXPECT_EQ(ReadText(Disk("A.DTA")), "UPPER");
    // With the exact name gone, the other case is found.
    EXPECT_EQ(ReadThrough(posix, File("a.dta")).text, "UPPER");
}

TEST_F(PosixNames, ListGivesOrdinaryFilesInListingOrder) {
    // Three of these five fit "*.dta": x.txt has another ending and .hidden.dta begins with a dot.
    // C.DTA counts because case is ignored.
    for (const char* name : {"b.dta", "C.DTA", "a.dta", "x.txt", ".hidden.dta"}) WriteText(Disk(name), name);
    // From here on come entries whose names fit the pattern but which are no ordinary files: a
    // folder, a link and a pipe.
    fs::create_directory(Disk("folder.dta"));
    // The relative target is looked up from the link's own folder, so the link leads to a real
    // file and is left out for being a link, not for being broken.
    fs::create_symlink("a.dta", Disk("link.dta"));
    ASSERT_EQ(mkfifo(Disk("pipe.dta").c_str(), 0600), 0);

    // The order is the operating system's (readdir's), not sorted.
    std::vector<std::string> expected;
    // Walks the same unchanged folder, so its order is the one the listing has to give.
    for (const auto& entry : fs::directory_iterator(scratch.data())) {
        const std::string name = entry.path().filename();
        // is_regular_file follows links and would accept link.dta, hence the separate is_symlink
        // test. The substr can't run below zero, as the shortest name here has five characters:
        // "C.DTA" gives substr(1), ".DTA".
        if (entry.is_regular_file() && !entry.is_symlink() && name[0] != '.' && SameTextIgnoringCase(name.substr(name.size() - 4), ".dta"))
            expected.push_back(name);
    }
    // Stops here unless b.dta, C.DTA and a.dta were found; an empty expectation could otherwise
    // match an empty listing.
    ASSERT_EQ(expected.size(), 3u);

    EXPECT_EQ(test::Listed(posix, Data(), NamePattern::Glob("*.dta")), expected);
    EXPECT_EQ(test::Listed(posix, Data(), NamePattern::Glob("*.DTA")), expected);
    EXPECT_EQ(test::Listed(posix, Data(), NamePattern::Glob("*.nothing")), std::vector<std::string>{});
    // A missing sub-folder, and below a missing root, list as empty, just like a folder where
    // nothing matches.
    EXPECT_EQ(test::Listed(posix, Data().Sub("missing"), NamePattern::Glob("*")), std::vector<std::string>{});
    EXPECT_EQ(test::Listed(posix, FolderPath{scratch.root() / "missing", {}}, NamePattern::Glob("*")),
              std::vector<std::string>{});
}

// Text from data may hold separators or name a parent: such a leaf names no
// file, and nothing outside its folder is read or changed.
TEST_F(PosixNames, UnsafeLeavesNameNoFile) {
    // Real files stand where a plain joining of folder and leaf would lead, so NotFound below
    // means that the leaf was refused, not that nothing was there.
    WriteText(Disk("a/b"), "inside a sub-folder");
    WriteText(Disk("x\\y"), "a backslash name");
    WriteText(scratch.root() / "outside", "outside");
    WriteText(Disk("source.dta"), "source");
    // Taken from the root, not the data folder, so that a change to "outside" would show as well.
    const auto before = test::Snapshot(scratch.root());

    // The length 12 keeps the zero byte and the x after it: 10 characters, the zero, then x. Cut
    // at the zero, as a C string would be, the name would be source.dta, which exists.
    const std::string leaves[] = {"a/b", "..", ".", "", "x\\y", "../outside", std::string("source.dta\0x", 12)};
    for (const std::string& leaf : leaves) {
        SCOPED_TRACE(leaf);
        EXPECT_EQ(ReadThrough(posix, File(leaf)).failure, IoCondition::NotFound);
        EXPECT_EQ(ReadThrough(posix, File(leaf), OpenMode::ReadWriteShared).failure, IoCondition::NotFound);
        EXPECT_FALSE(posix.FileExists(File(leaf)));
        EXPECT_FALSE(posix.DeleteFile(File(leaf)).ok());
        // A bad leaf as the source counts as a missing source, while the same leaf as the target
        // is a failed copy, since the source is there.
        EXPECT_EQ(posix.CopyFile(File(leaf), File("copy.dta")).outcome, CopyOutcome::SourceMissing);
        EXPECT_EQ(posix.CopyFile(File("source.dta"), File(leaf)).outcome, CopyOutcome::Failed);
        EXPECT_FALSE(posix.WriteFile(File(leaf), AsBytes("x")).ok());
        EXPECT_FALSE(posix.CreateFolder(Data().Sub(leaf)).ok());
        EXPECT_FALSE(posix.FolderExists(Data().Sub(leaf)));
        // The same leaves as folder names. For "." and the empty one a plain join would reach the
        // real source.dta in the data folder.
        EXPECT_EQ(ReadThrough(posix, In(Data().Sub(leaf), "source.dta")).failure, IoCondition::NotFound);
    }
    // Holds for all leaves together: no copy.dta, no new folder, nothing deleted.
    EXPECT_EQ(test::Snapshot(scratch.root()), before);
}

TEST_F(PosixNames, SymlinkToAFileOutsideIsNeverFollowed) {
    const fs::path outside = scratch.root() / "outside.dta";
    WriteText(outside, "outside");
    // One link is found by its exact name, the other only by ignoring case (det00013.dta for
    // DET00013.DTA), so both ways of lookup have to refuse a link.
    fs::create_symlink(outside, Disk("det00012.dta"));
    fs::create_symlink(outside, Disk("DET00013.DTA"));
    // The target folder exists, so the copies below can fail only because of their source.
    fs::create_directories(Disk("restore"));

    for (const char* leaf : {"det00012.dta", "det00013.dta"}) {
        SCOPED_TRACE(leaf);
        EXPECT_EQ(ReadThrough(posix, File(leaf)).failure, IoCondition::NotFound);
        EXPECT_EQ(ReadThrough(posix, File(leaf), OpenMode::ReadWriteShared).failure, IoCondition::NotFound);
        EXPECT_FALSE(posix.FileExists(File(leaf)));
        EXPECT_EQ(posix.CopyFile(File(leaf), In(Data().Sub("restore"), leaf)).outcome, CopyOutcome::SourceMissing);
        EXPECT_FALSE(posix.DeleteFile(File(leaf)).ok());
    }
    EXPECT_TRUE(fs::is_symlink(Disk("det00012.dta")));
    // The folder holds just two links and a sub-folder, and none of them is listed even under "*".
    EXPECT_TRUE(test::Listed(posix, Data(), NamePattern::Glob("*")).empty());

    // A write or a copy onto the link replaces the link, never the file it points to.
    WriteText(Disk("source.dta"), "source");
    ASSERT_TRUE(posix.WriteFile(File("det00012.dta"), AsBytes("written")).ok());
    // The target is found in another case, so the new file takes over the link's spelling,
    // DET00013.DTA.
    ASSERT_EQ(posix.CopyFile(File("source.dta"), File("det00013.dta")).outcome, CopyOutcome::Copied);
    EXPECT_EQ(ReadText(outside), "outside");
    EXPECT_FALSE(fs::is_symlink(Disk("det00012.dta")));
    EXPECT_EQ(ReadText(Disk("det00012.dta")), "written");
    EXPECT_EQ(ReadText(Disk("DET00013.DTA")), "source");
    // The listing now counts them as the ordinary files they became.
    EXPECT_EQ(test::Listed(posix, Data(), NamePattern::Glob("det*")).size(), 2u);
}

TEST_F(PosixNames, CachedListingFollowsTheProgramsOwnChanges) {
    WriteText(Disk("a.dta"), "a");
    WriteText(Disk("b.dta"), "b");
    const auto before = test::Listed(posix, Data(), NamePattern::Glob("*.dta"));  // reads the folder once
    ASSERT_EQ(before.size(), 2u);

    ASSERT_TRUE(posix.WriteFile(File("c.dta"), AsBytes("c")).ok());
    // No D.DTA exists in any case, so the new file gets the spelling asked for.
    ASSERT_EQ(posix.CopyFile(File("a.dta"), File("D.DTA")).outcome, CopyOutcome::Copied);
    ASSERT_TRUE(posix.DeleteFile(File("A.DTA")).ok());
    // The folder's name fits "*.dta", yet it must not turn up among the files listed below.
    ASSERT_TRUE(posix.CreateFolder(Data().Sub("e.dta")).ok());

    // The cached order is kept and new names go to the end: if the folder read as a, b, the result
    // is b, c, D, whatever order a new reading would give.
    std::vector<std::string> expected = before;
    std::erase(expected, "a.dta");
    expected.push_back("c.dta");
    expected.push_back("D.DTA");
    EXPECT_EQ(test::Listed(posix, Data(), NamePattern::Glob("*.dta")), expected);
    // New names resolve in any case through the cached listing, a deleted one does not.
    EXPECT_EQ(ReadThrough(posix, File("C.DTA")).text, "c");
    EXPECT_TRUE(posix.FileExists(File("d.dta")));
    EXPECT_FALSE(posix.FileExists(File("a.dta")));
    // The folder is left out of file listings but is still known by name, in any case.
    EXPECT_TRUE(posix.FolderExists(Data().Sub("E.DTA")));

    // Deleted and written again in another case: one file, under the new name.
    ASSERT_TRUE(posix.DeleteFile(File("c.dta")).ok());
    ASSERT_TRUE(posix.WriteFile(File("C.DTA"), AsBytes("C")).ok());
    EXPECT_EQ(EntriesOf(scratch.data()), (std::vector<std::string>{"C.DTA", "D.DTA", "b.dta", "e.dta"}));

    // A file created behind the program's back shows once the listings are forgotten.
    WriteText(Disk("F.DTA"), "f");
    // F.DTA is already on disk, so the empty result shows that the listing comes from the cache.
    EXPECT_EQ(test::Listed(posix, Data(), NamePattern::Glob("f*")), std::vector<std::string>{});
    test::OpenFoldersAfresh(posix);
    EXPECT_EQ(test::Listed(posix, Data(), NamePattern::Glob("f*")), std::vector<std::string>{"F.DTA"});

    // Renamed behind its back, a file is still found under the name asked for.
    fs::rename(Disk("F.DTA"), Disk("f.dta"));
    // The cached listing still says F.DTA, which is gone. Going by it alone would miss the file,
    // so the name asked for has to be tried as it stands.
    EXPECT_EQ(ReadThrough(posix, File("f.dta")).text, "f");
    EXPECT_TRUE(posix.FileExists(File("f.dta")));
}

TEST_F(PosixNames, CreateFolderAndSync) {
    WriteText(Disk("file"), "a file");
    EXPECT_TRUE(posix.CreateFolder(Data().Sub("restore")).ok());
    // Creating a folder that exists succeeds, so callers need not check first.
    EXPECT_TRUE(posix.CreateFolder(Data().Sub("restore")).ok());
    EXPECT_TRUE(posix.CreateFolder(Data().Sub("restore").Sub("units")).ok());
    EXPECT_TRUE(fs::is_directory(Disk("restore/units")));
    // An ordinary file called "file" is in the way. Were case ignored only among folders, FILE
    // could be created beside it.
    EXPECT_EQ(posix.CreateFolder(Data().Sub("FILE")).condition, IoCondition::Other);
    // Only the last folder of a path is created; a missing parent is NotFound. The same holds
    // below for a missing root.
    EXPECT_EQ(posix.CreateFolder(Data().Sub("missing").Sub("units")).condition, IoCondition::NotFound);
    EXPECT_TRUE(posix.CreateFolder(Data()).ok());
    EXPECT_EQ(posix.CreateFolder(FolderPath{scratch.root() / "missing", {}}).condition, IoCondition::NotFound);

    // Only the status can be checked here, not that the entries have reached the disk.
    EXPECT_TRUE(posix.Sync(Data().Sub("restore")).ok());
    EXPECT_EQ(posix.Sync(Data().Sub("missing")).condition, IoCondition::NotFound);
}

TEST_F(PosixNames, RemoveLeftoversRemovesOnlyTheProgramsOwnTemporaryFiles) {
    const std::string prefix = kTemporaryPrefix;
    const fs::path outside = scratch.root() / "outside";
    WriteText(outside, "outside");
    // The same entries go into the data folder and into UNITS, so one expected list serves both.
    for (const char* folder : {"", "UNITS/"}) {
        // The one entry of each round that has to go: an ordinary file under a name TemporaryName
        // gives.
        WriteText(Disk(folder + TemporaryName(0x0123456789abcdef)), "partial");
        // A user's own files of similar names: no random part, another suffix, upper-case hex.
        WriteText(Disk(folder + prefix + "notes"), "mine");
        WriteText(Disk(folder + prefix + "0123456789abcdef"), "mine");
        WriteText(Disk(folder + prefix + "0123456789ABCDEF" + kTemporarySuffix), "mine");
        WriteText(Disk(std::string(folder) + ".other"), "hidden");
        WriteText(Disk(std::string(folder) + "int00012.unt"), "data");
        // A real temporary name is not enough: a folder and a link that bear one must stay.
        fs::create_directories(Disk(folder + TemporaryName(1)));
        fs::create_symlink(outside, Disk(folder + TemporaryName(2)));
    }

    posix.RemoveLeftovers(Data());
    // Named in lower case while the disk has UNITS. The missing folder after it has to pass
    // quietly.
    posix.RemoveLeftovers(Data().Sub("units"));
    posix.RemoveLeftovers(Data().Sub("missing"));

    // Seven of the eight entries made in each folder; only the partial file is absent.
    std::vector<std::string> kept = {".other",
                                     prefix + "0123456789ABCDEF" + kTemporarySuffix,
                                     prefix + "0123456789abcdef",
                                     TemporaryName(1),
                                     TemporaryName(2),
                                     prefix + "notes",
                                     "int00012.unt"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(EntriesOf(Disk("UNITS")), kept);
    std::vector<std::string> keptInData = kept;
    keptInData.push_back("UNITS");
    std::sort(keptInData.begin(), keptInData.end());
    EXPECT_EQ(EntriesOf(scratch.data()), keptInData);
    EXPECT_EQ(ReadText(outside), "outside");
}

}  // namespace
}  // namespace vardeck
