// Windows' own ways with names and folders, on the real Win32 layer: names in
// another letter case, links in place of folders, paths deeper than 260
// characters, and a volume that refuses hard links.

#include <windows.h>

#include "deletion/deletion_fixture.h"
#include "platform/folder_session.h"
#include "windows/other_process.h"

namespace vardeck::test {
namespace {

class WindowsNamesTest : public DeletionTest {
protected:
    WindowsNamesTest() {
        build.units({{"0012", "0001"}, {"0013", "0001"}}).structs({"0012", "0013"});
        build.dets({12, 13}).detector(12, "0012").detector(13, "0013").links({});
        build.file("units/int00012.unt", {4}).file("units/phs00012.001", {5}).file("units/int00013.unt", {9});
    }
};

// units.dir names 0012, the files bear its code in capitals, the units folder
// a name of its own: each is found, copied and deleted under the name it
// bears, and Restore brings it back under that name.
TEST_F(WindowsNamesTest, NamesInAnotherLetterCaseAreFoundAndKeepTheirCase) {
    // Made anew under those names: a rename that changes only the letter case changes nothing under wine.
    const Bytes detector = Read("det00012.dta");
    std::filesystem::remove(data() / "det00012.dta");
    std::filesystem::remove_all(data() / "units");
    build.file("DET00012.DTA", detector).file("UNITS/INT00012.UNT", {4}).file("UNITS/Phs00012.001", {5});
    build.file("UNITS/int00013.unt", {9});
    const TreeSnapshot before = Database();
    ASSERT_TRUE(before.contains("UNITS/INT00012.UNT"));

    Load();
    EXPECT_EQ(ws.model.DetOwners.Items(), (std::vector<std::string>{"0012", "0013"}));
    DeleteUnits({"0012"}, ws);
    TreeSnapshot expected = before;
    for (const char* gone : {"DET00012.DTA", "UNITS/INT00012.UNT", "UNITS/Phs00012.001"}) expected.erase(gone);
    expected["units.dir"] = RecordFile({Text("00130001")});
    expected["struct.dir"] = Database().at("struct.dir");
    expected["dets.dir"] = NumberListFile({13});
    EXPECT_EQ(Database(), expected);
    const TreeSnapshot copies = BackupCopies(restore());
    for (const char* copied : {"DET00012.DTA", "units/INT00012.UNT", "units/Phs00012.001"})
        EXPECT_TRUE(copies.contains(copied)) << copied;

    RestoreBackup(ws.backup());
    EXPECT_EQ(Database(), before);
}

// A link (a reparse point) in place of the units folder is no units folder:
// the run passes it over; in place of the backup folder, the run stops before
// its first change. What the link leads to is never touched.
TEST_F(WindowsNamesTest, ALinkInPlaceOfTheUnitsOrBackupFolderIsNotFollowed) {
    namespace fs = std::filesystem;
    struct Case {
        const char* folder;
        std::string failure;
    };
    for (const Case& c : {Case{"units", ""}, Case{"restore", "Cannot create the backup folder restore"}}) {
        SCOPED_TRACE(c.folder);
        const fs::path elsewhere = scratch.root() / (std::string("elsewhere-") + c.folder);
        fs::create_directories(elsewhere);
        if (fs::exists(data() / c.folder)) {
            for (const auto& entry : fs::directory_iterator(data() / c.folder))
                fs::rename(entry.path(), elsewhere / entry.path().filename());
            fs::remove(data() / c.folder);
        }
        if (!MakeFolderLink(data() / c.folder, elsewhere)) GTEST_SKIP() << "no reparse point can be made here";
        const TreeSnapshot there = Snapshot(elsewhere);
        const TreeSnapshot start = Database();

        EXPECT_EQ(DeleteFailing({"0012"}), c.failure);
        EXPECT_EQ(Snapshot(elsewhere), there);
        if (!c.failure.empty()) {
            EXPECT_EQ(Database(), start);
        }
        RemoveDirectoryW((data() / c.folder).c_str());
        fs::create_directories(data() / "units");
    }
}

// A database folder deeper than 260 characters, named as the user would
// name it: loaded, deleted from and restored.
TEST(LongPaths, ADatabaseFolderDeeperThan260CharactersWorks) {
    namespace fs = std::filesystem;
    ScratchFolder scratch;
    fs::path deep = fs::absolute(scratch.root());
    for (int i = 0; i < 6; ++i) deep /= std::string(50, static_cast<char>('a' + i));
    deep /= "data";
    ASSERT_GT(deep.wstring().size(), 300u);
    // Built where the path is short and moved down, as the test's own writes would need the
    // \\?\ form there; the program is given the path as typed.
    DatabaseBuilder build(scratch.data());
    build.units({{"0012", "0001"}, {"0013", "0001"}}).structs({"0012", "0013"});
    build.dets({12}).detector(12, "0012").links({}).file("units/int00012.unt", {4});
    const fs::path written = L"\\\\?\\" + deep.wstring();
    fs::create_directories(written.parent_path());
    fs::rename(scratch.data(), written);
    const std::vector<std::string> names{"units.dir", "struct.dir", "dets.dir", "det00012.dta", "units/int00012.unt"};
    // std::filesystem's listings do not take the \\?\ form: the files are read by name.
    auto files = [&] {
        TreeSnapshot found;
        for (const std::string& name : names) {
            const fs::path path = written / fs::path(name).make_preferred();
            if (fs::exists(path)) found[name] = ReadBytes(path);
        }
        return found;
    };
    const TreeSnapshot before = files();
    ASSERT_EQ(before.size(), names.size());

    test::NativeFileSystem native;
    RecordingSink messages;
    Workspace ws(native, messages, deep);
    LoadDatabase(ws.database, messages, ws.model);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(FailureText([&] { DeleteUnits({"0012"}, ws); }), "");
    EXPECT_FALSE(files().contains("units/int00012.unt"));
    EXPECT_FALSE(files().contains("det00012.dta"));
    EXPECT_TRUE(fs::exists(written / "restore" / "units" / "int00012.unt"));
    RestoreBackup(ws.backup());
    EXPECT_EQ(files(), before);
}

// A name from the data that Windows would read as another file (a stream of
// one, a device, a name whose trailing dot or space it drops) names no file:
// nothing is read, written or deleted through it.
TEST(DataNames, ANameWindowsWouldReadAsAnotherFileNamesNoFile) {
    ScratchFolder scratch;
    WriteBytes(scratch.data() / "det00012.dta", {1});
    WriteBytes(scratch.data() / "int00", {2});
    test::NativeFileSystem native;
    const FolderSession session(native);
    const FolderPath folder{scratch.data(), {}};
    const Bytes written{3};
    for (const char* leaf : {"det00012.dta.", "det00012.dta ", "int00:12.unt", "CON", "nul.dta", "COM1.dta", "conout$"}) {
        SCOPED_TRACE(leaf);
        const FilePath file = In(folder, leaf);
        EXPECT_FALSE(native.FileExists(file));
        std::unique_ptr<ReadableFile> opened;
        EXPECT_TRUE(native.Open(file, OpenMode::ReadExclusive, &opened).Is(IoCondition::NotFound));
        EXPECT_FALSE(native.WriteFile(file, written).ok());
        EXPECT_FALSE(native.DeleteFile(file).ok());
        EXPECT_EQ(native.CopyFile(In(folder, "det00012.dta"), file).outcome, CopyOutcome::Failed);
    }
    EXPECT_EQ(Snapshot(scratch.data()), (TreeSnapshot{{"det00012.dta", {1}}, {"int00", {2}}}));
}

// A second name where the volume refuses hard links is a copy of its own.
// wine refuses a link from one Linux file system to another (the test's
// temporary folder and /dev/shm, a tmpfs), as Windows refuses one between volumes.
TEST(HardLinks, AVolumeThatRefusesThemGetsACopy) {
    namespace fs = std::filesystem;
    ScratchFolder scratch;
    const fs::path other = fs::path(L"Z:\\dev\\shm") / ("vardeck-links-" + std::to_string(GetCurrentProcessId()));
    if (!CreateDirectoryW(other.c_str(), nullptr)) GTEST_SKIP() << "no second volume (Z:\\dev\\shm) here";
    WriteBytes(scratch.root() / "det00012.dta", {1, 2, 3});
    const bool refused = !CreateHardLinkW((other / "probe").c_str(), (scratch.root() / "det00012.dta").c_str(), nullptr) &&
                         GetLastError() == ERROR_NOT_SAME_DEVICE;
    DeleteFileW((other / "probe").c_str());
    if (refused) {
        test::NativeFileSystem native;
        const FolderSession session(native);
        const FilePath existing = In(FolderPath{scratch.root(), {}}, "det00012.dta");
        const FilePath link = In(FolderPath{other, {}}, "det00012.dta");
        EXPECT_TRUE(native.LinkFile(existing, link).ok());
        WriteBytes(scratch.root() / "det00012.dta", {4});
        EXPECT_EQ(ReadBytes(other / "det00012.dta"), (Bytes{1, 2, 3}));
    }
    fs::remove_all(other);
    if (!refused) GTEST_SKIP() << "this volume pair takes hard links";
}

}  // namespace
}  // namespace vardeck::test
