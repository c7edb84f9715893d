#include "db/names.h"
#include "files/run_recorder.h"
#include "files_fixture.h"
#include "platform/folder_session.h"
#include "support/listing.h"

namespace vardeck::test {
namespace {

using BackupTest = FilesTest;

TEST_F(BackupTest, CopiesKeepTheirSubFolderBelowTheBackupFolder) {
    build.units({{"0012", "0001"}}).todh(Bytes(672, 1)).file("todp0012.tab", {2}).file(".hidden.tab", {3});
    build.file("old.tab/inner", {4}).file("units/int00012.unt", {5});
    build.file("units/phs00012.001", {6}).file("units/phs00012.002", {7}).file("phs00012.003", {8});
    CreateBackupFolders(backup);

    BackupFile(backup, names::UnitsDir(db));
    BackupFile(backup, names::UnitIntersectionFile(db, "0012"));
    BackupMatching(backup, names::TableFiles(db));
    BackupUnitFiles(backup, names::UnitPhaseFiles(db, "0012"));

    EXPECT_EQ(Snapshot(restore()), (TreeSnapshot{
                                       {"units.dir", ReadBytes(data() / "units.dir")},
                                       {"todh.tab", Bytes(672, 1)},
                                       {"todp0012.tab", {2}},
                                       {"units/int00012.unt", {5}},
                                       {"units/phs00012.001", {6}},
                                       {"units/phs00012.002", {7}},
                                   }));
}

TEST_F(BackupTest, ACopyReplacesAnOlderCopyAndAMissingSourceIsPassedOver) {
    build.file("hist.dir", {1, 2}).file("restore/hist.dir", {9}).file("restore/dets.dir", {8});
    CreateBackupFolders(backup);
    BackupFile(backup, names::HistDir(db));
    BackupFile(backup, names::DetsDir(db));
    BackupFile(backup, names::UnitIntersectionFile(db, "0099"));
    BackupMatching(backup, names::LinkHistoryFiles(db, "0012"));
    BackupUnitFiles(backup, names::UnitTimePlanFiles(db, "0012"));

    EXPECT_EQ(Snapshot(restore()),
              (TreeSnapshot{{"hist.dir", {1, 2}}, {"dets.dir", {8}}}));
}

// Otherwise a restore would bring a deleted file back under another name.
TEST_F(BackupTest, ACopyBearsTheNameItsSourceActuallyHas) {
    build.file("DET00012.DTA", {1}).file("det00013.dta", {2}).file("DET00013.DTA", {3});
    CreateBackupFolders(backup);
    BackupFile(backup, names::DetectorFile(db, "0012"));
    BackupFile(backup, names::DetectorFile(db, "0013"));
    EXPECT_EQ(Snapshot(restore()), (TreeSnapshot{{"DET00012.DTA", {1}}, {"det00013.dta", {2}}}));

    std::filesystem::remove(data() / "DET00012.DTA");
    // Live twins would make the restore refuse; this is about the other name.
    std::filesystem::remove(data() / "DET00013.DTA");
    RestoreBackup(backup);
    EXPECT_EQ(ReadBytes(data() / "DET00012.DTA"), Bytes{1});
}

TEST_F(BackupTest, AFolderThatCannotBeCreatedStopsTheRun) {
    struct Case {
        const char* blocker;  // a file where the folder should be
        const char* failure;
    };
    const Case cases[] = {
        {"restore", "Cannot create the backup folder restore"},
        {"restore/units", "Cannot create the backup folder restore/units"},
    };
    for (const auto& c : cases) {
        build.file(c.blocker, {1});
        {
            // As a command does: on Windows the folders it opened stay held until its session ends.
            const FolderSession session(fs);
            EXPECT_EQ(FailureText([&] { CreateBackupFolders(backup); }), c.failure);
        }
        std::filesystem::remove_all(restore());
    }
    CreateBackupFolders(backup);
    CreateBackupFolders(backup);  // folders that exist already are fine
    EXPECT_TRUE(std::filesystem::is_directory(restore() / "units"));
}

// A file whose copy failed would be changed without a way back, so the first
// failed copy stops the run and nothing after it is copied.
TEST_F(BackupTest, ACopyThatFailsStopsAtThatFile) {
    build.file("scp00012.001", {1}).file("scp00012.002", {2}).file("scp00012.003", {3});
    CreateBackupFolders(backup);
    const std::vector<std::string> order = test::Listed(fs, db.Root(), NamePattern::Glob("scp00012.*"));
    ASSERT_EQ(order.size(), 3u);
    {
        HeldLock lock(data() / order[1]);
        EXPECT_EQ(FailureText([&] { BackupMatching(backup, names::SectionValueFiles(db, "0012")); }),
                  "Cannot back up " + order[1]);
        EXPECT_EQ(Snapshot(restore()), (TreeSnapshot{{order[0], ReadBytes(data() / order[0])}}));
    }
    build.file("units/int00012.unt", {4});
    std::filesystem::remove(restore() / "units");
    EXPECT_EQ(FailureText([&] { BackupFile(backup, names::UnitIntersectionFile(db, "0012")); }),
              "Cannot back up units/int00012.unt");
}

TEST_F(BackupTest, WithinOneRunTheFirstCopyOfAListWins) {
    CreateBackupFolders(backup);
    CopiedFiles copies;
    RecordsNothing noRecord;
    const RunCopies run{copies, noRecord};
    // Each in a session of its own, so that the test can change the file between them: on
    // Windows a run holds a file it will rewrite from its copy until its session ends.
    auto backUpOnce = [&](const std::string& leaf, FirstCopies& first) {
        const FolderSession session(fs);
        BackupFileOnce(backup, run, db.File(leaf), first);
    };
    FirstCopies copied;
    backUpOnce("cfg00001.dta", copied);  // not there yet: nothing to keep
    build.numberList("cfg00001.dta", {1, 2});
    backUpOnce("cfg00001.dta", copied);
    build.numberList("cfg00001.dta", {2});
    backUpOnce("CFG00001.DTA", copied);
    build.numberList("cfg00002.dta", {3});
    backUpOnce("cfg00002.dta", copied);

    EXPECT_EQ(Snapshot(restore()), (TreeSnapshot{{"cfg00001.dta", NumberListFile({1, 2})},
                                                 {"cfg00002.dta", NumberListFile({3})}}));
    // A later run starts with its own record and replaces the copy.
    FirstCopies nextRun;
    backUpOnce("cfg00001.dta", nextRun);
    EXPECT_EQ(ReadBytes(restore() / "cfg00001.dta"), NumberListFile({2}));
}

TEST_F(BackupTest, ARouteFileIsCopiedIntoItsOwnBackupFolder) {
    build.route("div00001.rte", 12);
    const FilePath route = In(db.Routes(), "div00001.rte");

    EXPECT_EQ(FailureText([&] { BackupRouteFile(backup, route); }), "Cannot create the backup folder restore/divr");
    CreateBackupFolders(backup);
    BackupRouteFile(backup, route);
    BackupRouteFile(backup, In(db.Routes(), "div00002.rte"));
    EXPECT_EQ(Snapshot(restore()), (TreeSnapshot{{"divr/div00001.rte", ReadBytes(divr() / "div00001.rte")}}));

    HeldLock lock(divr() / "div00001.rte");
    EXPECT_EQ(FailureText([&] { BackupRouteFile(backup, route); }), "Cannot back up divr/div00001.rte");
}

}  // namespace
}  // namespace vardeck::test
