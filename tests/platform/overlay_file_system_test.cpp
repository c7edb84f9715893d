/*
 * Checks that an OverlayFileSystem answers as if its changes had been made while the disk below
 * stays untouched. Small helpers turn each answer into text, so that a long run of calls can be
 * compared as one string. The central test makes the same calls on a real folder and on an overlay
 * over its twin; the others look at the recorded changes, at locks and read failures that must
 * come through from below, and at copies, which are read from their source only when needed.
 */
#include "platform/overlay_file_system.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/fault_file_system.h"
#include "support/native_file_system.h"
#include "platform_fixture.h"
#include "support/listing.h"

namespace vardeck {
namespace {

namespace fs = std::filesystem;
using test::AsBytes;
using test::HeldLock;
using test::ReadThrough;
using test::WriteText;

// Takes the names by value, so sorting leaves the caller's list alone. Sorting is for comparing
// two folders whose own order may differ.
std::string Joined(std::vector<std::string> names, bool sorted = false) {
    if (sorted) std::sort(names.begin(), names.end());
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

// Keeps a missing file apart from one that cannot be read, but folds all other failures into
// "failed", so tests that care about the condition use ReadThrough directly.
std::string Opened(FileSystem& fs, const FilePath& file) {
    const auto read = ReadThrough(fs, file);
    if (read.failure == IoCondition::NotFound) return "missing";
    return read.failure == IoCondition::None ? read.text : "failed";
}

// Has three answers: an error with its code, "none" for a call that succeeds without finding a
// file, or the size in bytes.
std::string SizeOf(FileSystem& fs, const FilePath& file) {
    std::optional<FileIdentity> identity;
    const IoStatus status = fs.Identify(file, &identity);
    if (!status.ok()) return "error " + std::to_string(status.code);
    return identity ? std::to_string(identity->size) : "none";
}

std::string Copied(const CopyResult& result) {
    // Indexed by the value of the outcome, so the order must follow that of CopyOutcome.
    const char* names[] = {"Copied", "SourceMissing", "Failed"};
    return std::string(names[static_cast<int>(result.outcome)]) + " " + std::to_string(result.status.code);
}

// A small database folder copied from Windows, with a few awkward entries.
void Populate(const test::ScratchFolder& scratch) {
    const fs::path data = scratch.data();
    WriteText(data / "UNITS.DIR", "units");
    WriteText(data / "DET00012.DTA", "det12");
    WriteText(data / "a.dta", "a");
    // Two files whose names differ only in case, which needs a disk that tells case apart. Their
    // contents differ so that a test can see which one was found.
    WriteText(data / "b.dta", "b lower");
    WriteText(data / "B.DTA", "B upper");
    WriteText(data / "UNITS/INT00012.UNT", "int");
    WriteText(data / ".hidden", "hidden");
    WriteText(scratch.root() / "outside", "outside");
    // Points out of the data folder to a file that does exist, so a refusal to read it comes from
    // its being a link and not from a missing target.
    fs::create_symlink(scratch.root() / "outside", data / "link.dta");
    // A folder named like a data file, to be met by calls and masks meant for files.
    fs::create_directories(data / "sub.dta");
}

// Only the real folder and its file system are shared. Each test lays its own overlay over them,
// since an overlay keeps its changes for as long as it lives.
class OverlayTest : public ::testing::Test {
protected:
    OverlayTest() { Populate(scratch); }

    FolderPath Data() const { return {scratch.data(), {}}; }
    FilePath File(std::string leaf) const { return In(Data(), std::move(leaf)); }

    test::ScratchFolder scratch;
    test::NativeFileSystem posix;
};

TEST_F(OverlayTest, SeesItsOwnChangesRecordsThemAndWritesNothing) {
    const auto disk = test::Snapshot(scratch.root());
    // Kept in the order the folder gives, not sorted, because the test also checks that real names
    // hold their places.
    const auto realOrder = test::Listed(posix, Data(), NamePattern::Glob("*"));
    OverlayFileSystem overlay(posix);
    const FolderPath restore = Data().Sub("restore");

    ASSERT_TRUE(overlay.WriteFile(File("units.dir"), AsBytes("new units")).ok());
    ASSERT_TRUE(overlay.DeleteFile(File("det00012.dta")).ok());
    ASSERT_TRUE(overlay.CreateFolder(restore).ok());
    // The source is asked for in another case than on disk, while the copy takes the name given
    // for the destination.
    ASSERT_EQ(overlay.CopyFile(File("A.DTA"), In(restore, "a.dta")).outcome, CopyOutcome::Copied);
    ASSERT_TRUE(overlay.WriteFile(File("new.dta"), AsBytes("n")).ok());

    EXPECT_EQ(Opened(overlay, File("UNITS.DIR")), "new units");
    EXPECT_EQ(Opened(overlay, File("det00012.dta")), "missing");
    EXPECT_FALSE(overlay.FileExists(File("DET00012.DTA")));
    EXPECT_TRUE(overlay.FolderExists(restore));
    EXPECT_EQ(Opened(overlay, In(restore, "A.DTA")), "a");
    // Real names keep their place and case; new ones come after them.
    std::vector<std::string> expected = realOrder;
    std::erase(expected, "DET00012.DTA");
    expected.push_back("new.dta");
    EXPECT_EQ(test::Listed(overlay, Data(), NamePattern::Glob("*")), expected);
    // The folder exists only in the overlay, and the mask is in the other case than the name.
    EXPECT_EQ(test::Listed(overlay, restore, NamePattern::Glob("*.DTA")), std::vector<std::string>{"a.dta"});

    std::string recorded;
    // The number is the value of the change's kind: 0 for a write, 1 for a copy, 2 for a deletion
    // and 3 for a new folder. A file that was already there is recorded under its real name, so
    // writing units.dir gives UNITS.DIR; a copy is recorded by its destination.
    for (const auto& change : overlay.changes())
        recorded += std::to_string(static_cast<int>(change.kind)) + " " + change.path + "\n";
    EXPECT_EQ(recorded,
              "0 UNITS.DIR\n"
              "2 DET00012.DTA\n"
              "3 restore\n"
              "1 restore/a.dta\n"
              "0 new.dta\n");
    // A real file deleted and written again is new to the folder: it comes last, in the case it was written in.
    ASSERT_TRUE(overlay.WriteFile(File("det00012.dta"), AsBytes("again")).ok());
    expected.push_back("det00012.dta");
    EXPECT_EQ(test::Listed(overlay, Data(), NamePattern::Glob("*")), expected);
    EXPECT_EQ(Opened(overlay, File("DET00012.DTA")), "again");
    // The snapshot is compared only after every change, including the file written again.
    EXPECT_EQ(test::Snapshot(scratch.root()), disk);
    EXPECT_FALSE(fs::exists(scratch.data() / "restore"));
}

// The same calls on a real folder and on a dry run over an identical folder
// give the same answers, call by call and in the end state.
TEST_F(OverlayTest, AnswersEveryCallAsTheRealFileSystemDoes) {
    // A second folder is needed because the real run changes the first one: the overlay must start
    // from the same state, not from what that run left behind.
    test::ScratchFolder twin;
    Populate(twin);
    const auto twinBefore = test::Snapshot(twin.root());
    test::NativeFileSystem twinPosix;
    OverlayFileSystem overlay(twinPosix);

    // Takes the file system and the folder as parameters, so both runs go through the very same
    // steps and no answer contains a path that would differ between them.
    auto run = [](FileSystem& fs, const FolderPath& data) {
        auto file = [&](std::string leaf) { return In(data, std::move(leaf)); };
        const FolderPath units = data.Sub("units");
        const FolderPath restore = data.Sub("restore");
        auto list = [&](const FolderPath& folder, const char* mask) {
            return Joined(test::Listed(fs, folder, NamePattern::Glob(mask)), true);
        };
        // The steps build on one another, so their order is part of the test: "copy a deleted
        // file" needs the deletion before it, and "write it anew" prepares the copy further down.
        // Writes and new folders are compared by error code, deletions only by whether they
        // succeeded.
        const std::vector<std::pair<const char*, std::function<std::string()>>> steps = {
            {"list all", [&] { return list(data, "*"); }},
            {"write other case", [&] { return std::to_string(fs.WriteFile(file("units.dir"), AsBytes("U")).code); }},
            {"read it back", [&] { return Opened(fs, file("Units.Dir")); }},
            {"delete other case", [&] { return std::to_string(fs.DeleteFile(file("det00012.dta")).ok()); }},
            {"deleted is gone", [&] { return std::to_string(fs.FileExists(file("DET00012.DTA"))); }},
            {"delete twice", [&] { return std::to_string(fs.DeleteFile(file("det00012.dta")).ok()); }},
            {"copy a deleted file", [&] { return Copied(fs.CopyFile(file("det00012.dta"), file("d"))); }},
            {"write it anew", [&] { return std::to_string(fs.WriteFile(file("det00012.dta"), AsBytes("D")).code); }},
            {"list det*", [&] { return list(data, "DET*"); }},
            {"create restore", [&] { return std::to_string(fs.CreateFolder(restore).code); }},
            {"create it again", [&] { return std::to_string(fs.CreateFolder(data.Sub("RESTORE")).code); }},
            {"copy a written file", [&] { return Copied(fs.CopyFile(file("units.dir"), In(restore, "units.dir"))); }},
            {"read the copy", [&] { return Opened(fs, In(restore, "UNITS.DIR")); }},
            {"copy a missing file", [&] { return Copied(fs.CopyFile(file("missing.dta"), In(restore, "m"))); }},
            {"copy a file written anew", [&] { return Copied(fs.CopyFile(file("Det00012.Dta"), In(restore, "d"))); }},
            {"copy into no folder", [&] { return Copied(fs.CopyFile(file("a.dta"), In(data.Sub("no"), "a"))); }},
            {"copy onto a folder", [&] { return Copied(fs.CopyFile(file("a.dta"), file("SUB.DTA"))); }},
            {"copy a folder", [&] { return Copied(fs.CopyFile(file("sub.dta"), In(restore, "s"))); }},
            {"write onto a folder", [&] { return std::to_string(fs.WriteFile(file("sub.dta"), AsBytes("x")).code); }},
            {"create an existing sub-folder", [&] { return std::to_string(fs.CreateFolder(units).code); }},
            {"create a folder over a file", [&] { return std::to_string(fs.CreateFolder(data.Sub("A.DTA")).code); }},
            {"create in no folder", [&] { return std::to_string(fs.CreateFolder(data.Sub("no").Sub("x")).code); }},
            {"delete in a sub-folder", [&] { return std::to_string(fs.DeleteFile(In(units, "int00012.unt")).ok()); }},
            {"list the sub-folder", [&] { return list(data.Sub("Units"), "*"); }},
            {"copy to a sub-folder", [&] { return Copied(fs.CopyFile(file("b.dta"), In(units, "B.dta"))); }},
            {"exact name first", [&] { return Opened(fs, file("B.DTA")) + "|" + Opened(fs, file("b.dta")); }},
            {"delete one of two", [&] { return std::to_string(fs.DeleteFile(file("b.dta")).ok()); }},
            {"the other is found", [&] { return Opened(fs, file("b.dta")); }},
            {"unsafe write", [&] { return std::to_string(fs.WriteFile(file("a/b"), AsBytes("x")).code); }},
            {"unsafe read", [&] { return Opened(fs, file("..")); }},
            {"unsafe delete", [&] { return std::to_string(fs.DeleteFile(file("x\\y")).ok()); }},
            {"unsafe copy", [&] { return Copied(fs.CopyFile(file("a.dta"), file("../a.dta"))); }},
            {"read a link", [&] { return Opened(fs, file("LINK.DTA")); }},
            {"link is no file", [&] { return std::to_string(fs.FileExists(file("link.dta"))); }},
            {"delete a link", [&] { return std::to_string(fs.DeleteFile(file("link.dta")).ok()); }},
            {"write over a link", [&] { return std::to_string(fs.WriteFile(file("link.dta"), AsBytes("L")).code); }},
            {"read what replaced it", [&] { return Opened(fs, file("link.dta")); }},
            {"read a hidden file", [&] { return Opened(fs, file(".hidden")); }},
            {"shared read", [&] { return ReadThrough(fs, file("a.dta"), OpenMode::ReadWriteShared).text; }},
            {"no backup sub-folder yet", [&] { return std::to_string(fs.FolderExists(restore.Sub("units"))); }},
            {"create it", [&] { return std::to_string(fs.CreateFolder(restore.Sub("units")).code); }},
            {"sync it", [&] { return std::to_string(fs.Sync(restore.Sub("Units")).code); }},
            {"sync no folder", [&] { return std::to_string(fs.Sync(data.Sub("no")).code); }},
            // A copy of a real file, read after its source is gone or changed.
            {"copy a real file", [&] { return Copied(fs.CopyFile(file("A.DTA"), In(restore, "a.dta"))); }},
            {"delete its source", [&] { return std::to_string(fs.DeleteFile(file("a.dta")).ok()); }},
            {"read the copy of the deleted", [&] { return Opened(fs, In(restore, "a.dta")); }},
            {"its size", [&] { return SizeOf(fs, In(restore, "A.DTA")); }},
            {"copy the copy", [&] { return Copied(fs.CopyFile(In(restore, "a.dta"), In(units, "a2"))); }},
            {"read the copy's copy", [&] { return Opened(fs, In(units, "A2")); }},
            {"copy it back", [&] { return Copied(fs.CopyFile(In(units, "a2"), file("a.dta"))); }},
            {"read what came back", [&] { return Opened(fs, file("a.dta")); }},
            {"copy over the copy", [&] { return Copied(fs.CopyFile(file("units.dir"), In(restore, "a.dta"))); }},
            {"the copy's copy stays", [&] { return Opened(fs, In(units, "a2")); }},
            {"copy a hidden file", [&] { return Copied(fs.CopyFile(file(".hidden"), In(restore, "h"))); }},
            {"overwrite it", [&] { return std::to_string(fs.WriteFile(file(".hidden"), AsBytes("new")).code); }},
            {"the copy keeps the old", [&] { return Opened(fs, In(restore, "h")); }},
            {"copy a link", [&] { return Copied(fs.CopyFile(file("link.dta"), In(restore, "l"))); }},
            {"list the backup", [&] { return list(restore, "*"); }},
            {"list all at the end", [&] { return list(data, "*"); }},
            {"list the units at the end", [&] { return list(units, "*"); }},
        };
        std::string answers;
        // Each answer carries its label, so a difference in the long string points to the step it
        // came from.
        for (const auto& [what, step] : steps) answers += std::string(what) + ": " + step() + "\n";
        return answers;
    };

    const std::string real = run(posix, Data());
    const std::string dryRun = run(overlay, {twin.data(), {}});
    EXPECT_EQ(dryRun, real);
    // The overlay run went through all the writes and deletions above, and its folder must still
    // be as it was.
    EXPECT_EQ(test::Snapshot(twin.root()), twinBefore);
}

TEST_F(OverlayTest, RefusesWhatTheRealFileSystemRefuses) {
    const FolderPath restore = Data().Sub("restore");
    fs::create_directories(scratch.data() / "restore");
    OverlayFileSystem overlay(posix);
    {
        // The lock lasts only for this block, so that the write after it can succeed.
        HeldLock lock(scratch.data() / "UNITS.DIR");
        EXPECT_EQ(ReadThrough(overlay, File("units.dir")).failure, IoCondition::Locked);
        EXPECT_EQ(overlay.WriteFile(File("units.dir"), AsBytes("new")).condition, IoCondition::Locked);
        // The code 11 is the one that comes with the condition Locked. A copy fails with it
        // whether the locked file is the source or, as in the next line, the destination.
        EXPECT_EQ(Copied(overlay.CopyFile(File("units.dir"), In(restore, "units.dir"))), "Failed 11");
        EXPECT_EQ(Copied(overlay.CopyFile(File("a.dta"), File("units.dir"))), "Failed 11");
        EXPECT_FALSE(overlay.DeleteFile(File("units.dir")).ok());
        // Refused calls must leave no trace, or the record would list changes that a real run
        // could not make.
        EXPECT_TRUE(overlay.changes().empty());
    }
    // Once replaced, the file is a new one that no other process holds.
    ASSERT_TRUE(overlay.WriteFile(File("units.dir"), AsBytes("new")).ok());
    // Locks the file on disk again. The overlay now answers from what was written to it, so
    // neither reading nor deleting notices the lock.
    HeldLock lock(scratch.data() / "UNITS.DIR");
    EXPECT_EQ(Opened(overlay, File("units.dir")), "new");
    EXPECT_TRUE(overlay.DeleteFile(File("units.dir")).ok());

    // Read failures of the real files reach the dry run.
    FaultFileSystem faulty(posix);
    // A fresh overlay over the faulty layer, with none of the changes made above. The lock on
    // UNITS.DIR is still held, so the checks below use other files.
    OverlayFileSystem overFaults(faulty);
    faulty.FailEvery(CallKind::Open, "b.dta", Fault::CannotOpen);
    faulty.FailEvery(CallKind::Read, "a.dta", Fault::ReadError);
    EXPECT_EQ(ReadThrough(overFaults, File("b.dta")).failure, IoCondition::AccessDenied);
    // The code 13 belongs to AccessDenied: the failure to open the source is passed on as the
    // result of the copy.
    EXPECT_EQ(Copied(overFaults.CopyFile(File("b.dta"), In(restore, "b.dta"))), "Failed 13");
    EXPECT_FALSE(overFaults.FileExists(In(restore, "b.dta")));
    // A copy is predicted from opening its source: the backup of a file the run
    // deletes reads none of it, and a read error is no more likely later than now.
    EXPECT_EQ(Copied(overFaults.CopyFile(File("a.dta"), In(restore, "a.dta"))), "Copied 0");
    // The read error shows only now, because reading the copy is what first reads the source.
    EXPECT_EQ(ReadThrough(overFaults, In(restore, "a.dta")).failure, IoCondition::Other);
}

// A copy of a real file keeps no bytes: it is read from its source whenever it
// is read, as the source then is.
TEST_F(OverlayTest, ReadsACopyOfARealFileFromItsSource) {
    const FolderPath restore = Data().Sub("restore");
    fs::create_directories(scratch.data() / "restore");
    FaultFileSystem faulty(posix);
    OverlayFileSystem overlay(faulty);
    ASSERT_EQ(Copied(overlay.CopyFile(File("a.dta"), In(restore, "a.dta"))), "Copied 0");
    // A copy of a copy leads back to the same real file, so a2.dta follows data/a.dta in
    // everything below.
    ASSERT_EQ(Copied(overlay.CopyFile(In(restore, "a.dta"), In(restore, "a2.dta"))), "Copied 0");
    {
        // The copy is a file of its own: a lock on its source does not hold it.
        HeldLock lock(scratch.data() / "a.dta");
        // Opening the source itself in the usual way would be refused as locked; the copy must not
        // inherit that.
        EXPECT_EQ(Opened(overlay, In(restore, "a.dta")), "a");
        EXPECT_EQ(Opened(overlay, In(restore, "a2.dta")), "a");
    }
    // Read late: what another process changed in between shows.
    WriteText(scratch.data() / "a.dta", "changed");
    EXPECT_EQ(Opened(overlay, In(restore, "a2.dta")), "changed");
    // The fault names only the source, yet reading a2.dta fails, which shows where its bytes come
    // from.
    faulty.FailEvery(CallKind::Read, "a.dta", Fault::ReadError);
    EXPECT_EQ(Opened(overlay, In(restore, "a2.dta")), "failed");
    fs::remove(scratch.data() / "a.dta");
    // The read fault is still in force, but opening the removed source fails first, so the answer
    // is "missing" and not "failed".
    EXPECT_EQ(Opened(overlay, In(restore, "a.dta")), "missing");
    // Known all along by the size it had when copied.
    EXPECT_EQ(SizeOf(overlay, In(restore, "a.dta")), "1");
    EXPECT_TRUE(overlay.FileExists(In(restore, "a.dta")));
}

}  // namespace
}  // namespace vardeck
