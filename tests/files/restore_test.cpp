/*
 * Copies files into the backup folder, changes the live ones, restores, and compares whole folder
 * snapshots. A copy under restore/ goes back to the data folder, one under restore/units/ to the
 * units folder, and one under restore/divr/ to the route folder beside the data. File contents are
 * mostly single distinct bytes, so a snapshot tells which version of a file ended up where. The
 * tests also pin down what a restore leaves alone, what it refuses, and how it reports copies that
 * failed.
 */
#include "db/names.h"
#include "files_fixture.h"
#include "platform/temporary_name.h"
#include "support/folders_afresh.h"

namespace vardeck::test {
namespace {

using RestoreTest = FilesTest;

TEST_F(RestoreTest, BringsBackTheDatabaseTheUnitsAndTheRouteFiles) {
    build.units({{"0012", "0001"}}).file("units/int00012.unt", {1}).file("cfg00001.dta", {2}).route("div00001.rte", 12);
    build.file("det00012.dta", {3}).file("units/tp0012.001", {4});
    // Taken before the backup folders are made, so data0 holds no restore/ entries. That is why
    // those are erased from the later snapshot before the two are compared.
    const TreeSnapshot data0 = Snapshot(data()), divr0 = Snapshot(divr());

    CreateBackupFolders(backup);
    for (const char* name : {"units.dir", "cfg00001.dta", "det00012.dta"}) BackupFile(backup, db.File(name));
    BackupFile(backup, names::UnitIntersectionFile(db, "0012"));
    BackupUnitFiles(backup, names::UnitTimePlanFiles(db, "0012"));
    BackupRouteFile(backup, In(db.Routes(), "div00001.rte"));
    const TreeSnapshot backup0 = Snapshot(restore());

    // Some files are overwritten here and others removed below, so the restore has both to replace
    // files and to create them.
    build.units({}).file("cfg00001.dta", {9}).file("units/int00012.unt", {9});
    std::filesystem::remove(data() / "det00012.dta");
    std::filesystem::remove(data() / "units/tp0012.001");
    std::filesystem::remove(divr() / "div00001.rte");

    // The second round restores over files that are already back. It must give the same result,
    // which also shows that the first round used up none of the copies.
    for (int time = 0; time < 2; ++time) {
        RestoreBackup(backup);
        TreeSnapshot restored = Snapshot(data());
        std::erase_if(restored, [](const auto& file) { return file.first.starts_with("restore/"); });
        EXPECT_EQ(restored, data0);
        EXPECT_EQ(Snapshot(divr()), divr0);
        EXPECT_EQ(Snapshot(restore()), backup0);
    }
}

// Two copies that would land on one name, or a copy whose name two live files
// share: the restore cannot tell which is meant, and refuses before any copy.
TEST_F(RestoreTest, RefusesCopiesThatWouldLandOnOneName) {
    const struct {
        std::vector<std::string> files;
        std::string first, second;  // the twins, in either order in the text
    } cases[] = {
        {{"todh.tab", "restore/todh.tab", "restore/TODH.TAB"}, "restore/todh.tab", "restore/TODH.TAB"},
        {{"todh.tab", "TODH.TAB", "restore/todh.tab"}, "todh.tab", "TODH.TAB"},
        {{"units/int00012.unt", "units/INT00012.UNT", "restore/units/int00012.unt"}, "units/int00012.unt",
         "units/INT00012.UNT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        std::filesystem::remove_all(data());
        std::uint8_t content = 1;
        // The files get the contents 1, 2, 3 in turn, so one copied over another would change the
        // snapshot even though the names stay the same.
        for (const std::string& name : c.files) build.file(name, {content++});
        test::OpenFoldersAfresh(fs);
        const TreeSnapshot before = Snapshot(data());
        const std::string failure = FailureText([&] { RestoreBackup(backup); });
        const std::string tail = " differ only in letter case. Rename or remove one of them first.";
        // Which twin is named first is left open, so both orders are accepted.
        EXPECT_TRUE(failure == c.first + " and " + c.second + tail || failure == c.second + " and " + c.first + tail)
            << failure;
        EXPECT_EQ(Snapshot(data()), before);
    }
}

TEST_F(RestoreTest, DeletesNothingAndVisitsNoOtherFolder) {
    build.file("units.dir", {1}).file("extra.dta", {2}).file("units/int00012.unt", {3});
    // None of 5, 6 and 7 may reach a live file: dot files, unknown sub-folders and folders below
    // units are passed over. The deeper copy has the name of a live unit file, so a recursive
    // restore would turn its 3 into 7.
    build.file("restore/units.dir", {4}).file("restore/.hidden", {5}).file("restore/other/x.dta", {6});
    build.file("restore/units/deeper/int00012.unt", {7});

    RestoreBackup(backup);
    TreeSnapshot restored = Snapshot(data());
    std::erase_if(restored, [](const auto& file) { return file.first.starts_with("restore/"); });
    EXPECT_EQ(restored,
              (TreeSnapshot{{"units.dir", {4}}, {"extra.dta", {2}}, {"units/int00012.unt", {3}}}));
}

TEST_F(RestoreTest, RemovesTemporariesThatACrashLeftBehind) {
    const std::string leftover = TemporaryName(1);
    // The same leftover name is placed in the backup, the units folder and the data folder, and
    // all three must go. The file .keep stays, so a leading dot alone does not get a file removed.
    build.file("restore/units.dir", {1}).file("restore/" + leftover, {2}).file("units/" + leftover, {3});
    build.file(leftover, {4}).file(".keep", {5});

    RestoreBackup(backup);
    EXPECT_EQ(Snapshot(data()), (TreeSnapshot{{"units.dir", {1}}, {"restore/units.dir", {1}}, {".keep", {5}}}));
}

TEST_F(RestoreTest, WithoutABackupFolderRestoresNothing) {
    build.file("units.dir", {1}).route("div00001.rte", 1);
    // The snapshot is of the scratch root, so the route folder is compared as well.
    const TreeSnapshot before = Snapshot(scratch.root());
    RestoreBackup(backup);
    EXPECT_EQ(Snapshot(scratch.root()), before);
}

TEST_F(RestoreTest, SeesBackupFilesAddedSinceTheLastCommand) {
    build.file("restore/units.dir", {1});
    RestoreBackup(backup);
    // The same file system and backup objects serve both restores, so a listing remembered from
    // the first one would miss this copy.
    build.file("restore/hist.dir", {2});
    RestoreBackup(backup);
    EXPECT_EQ(ReadBytes(data() / "hist.dir"), Bytes{2});
}

// Every file is tried; the ones that could not be copied back are named.
TEST_F(RestoreTest, NamesEveryFileItCouldNotCopyBack) {
    build.file("units.dir", {1}).file("units/int00012.unt", {2}).route("div00001.rte", 1);
    build.file("restore/units.dir", {3}).file("restore/hist.dir", {4});
    build.file("restore/units/int00012.unt", {5}).file("restore/units/tp0012.001", {6});
    build.file("restore/divr/div00001.rte", {7}).file("restore/divr/div00002.rte", {8});
    // The builder makes up the content of the route file, so it is read here for the comparison
    // after the failed copy.
    const Bytes route = ReadBytes(divr() / "div00001.rte");
    {
        // One live file is locked in each of the three folders, and each folder also has a copy
        // with no live file yet. Those three must arrive although a neighbour failed. The locks
        // end with the block, before the files are read back.
        HeldLock unitsDir(data() / "units.dir");
        HeldLock unitFile(data() / "units/int00012.unt");
        HeldLock routeFile(divr() / "div00001.rte");
        EXPECT_EQ(FailureText([&] { RestoreBackup(backup); }),
                  "Could not restore units.dir, units/int00012.unt, divr/div00001.rte");
    }
    EXPECT_EQ(ReadBytes(data() / "units.dir"), Bytes{1});
    EXPECT_EQ(ReadBytes(data() / "hist.dir"), Bytes{4});
    EXPECT_EQ(ReadBytes(data() / "units/int00012.unt"), Bytes{2});
    EXPECT_EQ(ReadBytes(data() / "units/tp0012.001"), Bytes{6});
    EXPECT_EQ(ReadBytes(divr() / "div00001.rte"), route);
    EXPECT_EQ(ReadBytes(divr() / "div00002.rte"), Bytes{8});
}

}  // namespace
}  // namespace vardeck::test
