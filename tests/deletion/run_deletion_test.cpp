/*
 * Deletes units from a small database from start to finish and compares whole folder snapshots
 * taken before and after. A run makes its backup and syncs it, deletes the files the units own,
 * reads the history, rewrites the directories and then cleans up the sections. Faults set on the
 * shared file system stop it at a chosen point, which shows what is already changed by then. Tests
 * that go through several faults call Reset after each, so that every case starts from the same
 * files with no backup and no fault set.
 */
#include <algorithm>

#include "deletion_fixture.h"
#include "support/platform_texts.h"

namespace vardeck::test {
namespace {

// Unit 0012 owns detectors 12 and 12345 and link 7 and shares section 0001
// with unit 0013; unit 0014 has no files at all.
class RunDeletionTest : public DeletionTest {
protected:
    // Several files are near misses that must survive the deletion of 0012. lnkh00070.001 begins
    // like the files of link 7 but has one more digit, and units/tp00012.001 has one more zero
    // than the tp0012.001 that goes. The names in capitals check that letter case is ignored.
    // Detector names put the number text after "det0", so 12 gives det00012.dta and 12345 gives
    // det012345.dta.
    RunDeletionTest() {
        build.units({{"0012", "0001"}, {"0013", "0001"}, {"0014", "0000"}}).structs({"0012", "0013", "0014"});
        build.dets({12, 13, 12345}).detector(12, "0012").detector(13, "0013").detector(12345, "0012");
        build.links({7, 8}).link(7, "0012").link(8, "0013");
        build.file("lnkh0007.001", {1}).file("LNKH0007.002", {2}).file("lnkh00070.001", {3});
        build.file("units/int00012.unt", {4}).file("units/phs00012.001", {5}).file("units/PHS00012.002", {6});
        build.file("units/tp0012.001", {7}).file("units/tp00012.001", {8}).file("units/int00013.unt", {9});
        build.section("0001", {"0012", "0013"}).numberList("scp00001.001", {100, 200});
        build.file("hst00001.001", {10}).history({{0x01, 0x01}}).todh(TimeOfDay({{3, 1}}));
        build.file("todp0001.tab", {11}).numberList("cfg00001.dta", {1});
    }
};

// Unit 0014 has no files and no section, so deleting it changes only units.dir and struct.dir.
TEST_F(RunDeletionTest, TakesTheUnitsWithTheirFilesAndBacksUpWhatChanges) {
    const TreeSnapshot before = Database();
    Delete({"0012", "0014"});

    TreeSnapshot expected = before;
    for (const char* gone : {"det00012.dta", "det012345.dta", "link0007.dta", "lnkh0007.001", "LNKH0007.002",
                             "units/int00012.unt", "units/phs00012.001", "units/PHS00012.002", "units/tp0012.001"})
        expected.erase(gone);
    expected["units.dir"] = RecordFile({Text("00130001")});
    // The record of 0013 is the second one, at bytes 12 to 20 after the 4-byte length and one
    // record of 8 bytes; it is the only one kept.
    expected["struct.dir"] = Concat({Int32(8), Bytes(before.at("struct.dir").begin() + 12, before.at("struct.dir").begin() + 20)});
    expected["dets.dir"] = NumberListFile({13});
    expected["links.dir"] = NumberListFile({8});
    expected["scf00001.cfg"] = CodeListFile({"0013"});
    // The numbers stand in the order of the section's members. 0012 was the first member, so the
    // first number, 100, leaves with it and 200 stays with 0013.
    expected["scp00001.001"] = NumberListFile({200});
    EXPECT_EQ(Database(), expected);

    // Some files are copied although this run leaves their content alone, such as hist.dir,
    // todh.tab and hst00001.001. cfg00001.dta is not copied, because section 0001 keeps 0013 and
    // no section is removed.
    TreeSnapshot copies;
    for (const char* copied : {"units.dir", "dets.dir", "links.dir", "struct.dir", "hist.dir", "todh.tab", "todp0001.tab",
                               "units/int00012.unt", "units/phs00012.001", "units/PHS00012.002", "units/tp0012.001",
                               "det00012.dta", "det012345.dta", "link0007.dta", "lnkh0007.001", "LNKH0007.002",
                               "scf00001.cfg", "scp00001.001", "hst00001.001"})
        copies[copied] = before.at(copied);
    EXPECT_EQ(BackupCopies(restore()), copies);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(RunDeletionTest, EveryCopyIsOnDiskBeforeTheFirstChange) {
    Delete({"0012"});

    const auto& calls = fs.calls();
    // For sync and firstChange, 0 means not found yet. That works because call 0 belongs to the
    // load, which goes through the same file system.
    std::size_t lastCopy = 0, sync = 0, firstChange = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const CallKind kind = calls[i].kind;
        // Copies in the backup made files of their own at the run's end are no copies of the database's files.
        if (kind == CallKind::CopyFile && !calls[i].path.starts_with("restore/")) lastCopy = i;
        if (kind == CallKind::Sync && !sync) sync = i;
        // The run's record in the backup folder changes nothing of the database.
        const bool record = calls[i].path.find(".history/") != std::string::npos;
        if ((kind == CallKind::DeleteFile || kind == CallKind::WriteFile) && !record && !firstChange) firstChange = i;
    }
    // A sync or a change that never happened leaves its index at 0, and then one of these strict
    // comparisons fails.
    EXPECT_LT(lastCopy, sync);
    EXPECT_LT(sync, firstChange);
    EXPECT_EQ(calls[sync].path, "restore");
}

TEST_F(RunDeletionTest, ABackupThatCannotBeMadeStopsTheRunBeforeAnyChange) {
    struct Case {
        CallKind kind;
        const char* path;
        Fault fault;
        std::string text;
    };
    // The cases follow the backup from making its folders through the copies to the final sync.
    // Failures of the last two kinds concern no single file, so their text gives the system's
    // error instead of a name.
    const Case cases[] = {
        {CallKind::CreateFolder, "restore", Fault::FolderFails, "Cannot create the backup folder restore"},
        {CallKind::CreateFolder, "restore/units", Fault::FolderFails, "Cannot create the backup folder restore/units"},
        {CallKind::CopyFile, "todh.tab", Fault::DiskFull, "Cannot back up todh.tab"},
        {CallKind::CopyFile, "units/PHS00012.002", Fault::Locked, "Cannot back up units/PHS00012.002"},
        {CallKind::CopyFile, "det012345.dta", Fault::CopyFails, "Cannot back up det012345.dta"},
        {CallKind::CopyFile, "lnkh0007.001", Fault::CopyFails, "Cannot back up lnkh0007.001"},
        {CallKind::CopyFile, "hst00001.001", Fault::CopyFails, "Cannot back up hst00001.001"},
        {CallKind::FinishCopies, "", Fault::WriteError, "Cannot save the backup to disk (" + IoErrorText(IoCondition::Other) + ")"},
        {CallKind::Sync, "restore", Fault::WriteError, "Cannot save the backup to disk (" + IoErrorText(IoCondition::Other) + ")"},
    };
    const TreeSnapshot before = Database();
    for (const Case& c : cases) {
        fs.FailEvery(c.kind, c.path, c.fault);
        EXPECT_EQ(DeleteFailing({"0012"}), c.text);
        // Database() leaves out the backup folder, so copies made before the failure do not count
        // as a change.
        EXPECT_EQ(Database(), before) << c.path;
        Reset(before, {});
    }
}

// A file the run will rewrite that the file system cannot hold from its copy
// on (on Windows: another program opened it since) stops the run before its
// first change, as a copy that cannot be made does.
TEST_F(RunDeletionTest, AFileThatCannotBeHeldUntilItsRewriteStopsTheRunBeforeAnyChange) {
    // Refuses one file and forwards every other call. The run for 0012 has to rewrite
    // scp00001.001, so it needs the hold, and the copying itself still works.
    struct RefusesToHold : ForwardingFileSystem {
        using ForwardingFileSystem::ForwardingFileSystem;
        IoStatus HoldUntilReplaced(const FilePath& file, const FileIdentity& identity) override {
            if (file.leaf == "scp00001.001") return IoStatus::Failed(IoCondition::Locked);
            return ForwardingFileSystem::HoldUntilReplaced(file, identity);
        }
    };
    RefusesToHold refusing(fs);
    // The fixture's own workspace is bound to fs, so the refusing file system needs a workspace
    // and a load of its own.
    Workspace held(refusing, messages, data());
    const TreeSnapshot before = Database();
    LoadDatabase(held.database, messages, held.model);
    EXPECT_EQ(FailureText([&] { DeleteUnits({"0012"}, held); }), "Cannot back up scp00001.001");
    EXPECT_EQ(Database(), before);
}

// As they would be had each been made on its own.
TEST_F(RunDeletionTest, TheCopiesMadeBeforeAFailedOneStandInTheBackup) {
    const TreeSnapshot before = Database();
    fs.FailEvery(CallKind::CopyFile, "det012345.dta", Fault::CopyFails);
    EXPECT_EQ(DeleteFailing({"0012"}), "Cannot back up det012345.dta");
    // The files checked in the loop come before det012345.dta in the copying order, and
    // link0007.dta comes after it. The failed copy must leave nothing under its own name either.
    const TreeSnapshot copies = BackupCopies(restore());
    for (const char* copied : {"units.dir", "todh.tab", "units/int00012.unt", "det00012.dta"})
        EXPECT_EQ(copies.at(copied), before.at(copied)) << copied;
    EXPECT_EQ(copies.count("det012345.dta"), 0u);
    EXPECT_EQ(copies.count("link0007.dta"), 0u);
}

TEST_F(RunDeletionTest, AFailureFromTheHistoryOnLeavesTheEarlierStepsDone) {
    struct Case {
        CallKind kind;
        const char* path;
        Fault fault;
        const char* text;
        std::vector<std::string> rewritten;  // of the files the run rewrites
    };
    // The order of the cases is the order of the steps, so each list of rewritten files is the one
    // before it plus the file that failed there. A step moved within the run changes these lists.
    const Case cases[] = {
        {CallKind::Open, "hist.dir", Fault::Locked, "rdhist", {}},
        {CallKind::WriteFile, "units.dir", Fault::DiskFull, "Units.dir", {}},
        {CallKind::WriteFile, "dets.dir", Fault::WriteError, "Dets.dir", {"units.dir"}},
        {CallKind::WriteFile, "links.dir", Fault::RenameFails, "Links.dir", {"units.dir", "dets.dir"}},
        {CallKind::WriteFile, "struct.dir", Fault::DiskFull, "EStruct.dir", {"units.dir", "dets.dir", "links.dir"}},
        {CallKind::WriteFile, "scf00001.cfg", Fault::DiskFull, "SavList",
         {"units.dir", "dets.dir", "links.dir", "struct.dir"}},
    };
    const TreeSnapshot before = Database();
    for (const Case& c : cases) {
        // The fault is set before the load, so it holds for the whole run. With hist.dir locked
        // the unit's files are still gone, which shows that the history is first opened after the
        // deletions.
        fs.FailEvery(c.kind, c.path, c.fault);
        EXPECT_EQ(DeleteFailing({"0012"}), c.text);
        EXPECT_FALSE(Exists("det00012.dta")) << c.path;
        EXPECT_FALSE(Exists("units/phs00012.001")) << c.path;
        // Checks both ways: a listed file must differ from its old content, and any other,
        // including the one whose write failed, must be unchanged.
        for (const char* file : {"units.dir", "dets.dir", "links.dir", "struct.dir", "scf00001.cfg"}) {
            const bool rewritten = std::count(c.rewritten.begin(), c.rewritten.end(), file) > 0;
            EXPECT_EQ(Read(file) != before.at(file), rewritten) << c.path << " " << file;
        }
        Reset(before, {});
    }
}

TEST_F(RunDeletionTest, TextFromTheDataIsLiteralInEveryName) {
    build.units({{"00?2", "0001"}, {"a/bc", "0001"}, {"0012", "0001"}});
    // Read as a wildcard, int000?2.unt would also match int00012.unt, which belongs to unit 0012
    // and must stay. The slash in a/bc must not lead into a subfolder, so units/int0a/bc.unt stays
    // too.
    build.file("units/int000?2.unt", {1}).file("units/phs000?2.001", {2}).file("units/int0a/bc.unt", {3});
    const TreeSnapshot before = Database();

    Delete({"00?2", "a/bc"});

    TreeSnapshot expected = before;
    expected.erase("units/int000?2.unt");
    expected.erase("units/phs000?2.001");
    expected["units.dir"] = RecordFile({Text("00120001")});
    EXPECT_EQ(Database(), expected);
}

class RecordingProgress : public ProgressSink {
public:
    void Progress(std::string_view stage, std::size_t done, std::size_t total) override {
        // The stage is only a view, so its text is copied into a string that can be kept after the
        // call.
        reports.push_back(std::string(stage) + " " + std::to_string(done) + "/" + std::to_string(total));
    }
    std::vector<std::string> reports;
};

TEST_F(RunDeletionTest, ReportsHowFarTheLongLoopsHaveGot) {
    RecordingProgress progress;
    Load();
    DeleteUnits({"0012"}, ws, progress);
    // A counted loop reports 0 before its first item and again after each one, while the save to
    // disk has no count and reports 0/0 once. The one section is 0001, which is cleaned up but not
    // removed.
    EXPECT_EQ(progress.reports,
              (std::vector<std::string>{"Backing up 0/6", "Backing up 1/6", "Backing up 2/6", "Backing up 3/6",
                                        "Backing up 4/6", "Backing up 5/6", "Backing up 6/6",
                                        "Saving the backup to disk 0/0",
                                        "Deleting 0/4", "Deleting 1/4", "Deleting 2/4", "Deleting 3/4", "Deleting 4/4", "Cleaning up sections 0/1",
                                        "Cleaning up sections 1/1"}));
}

}  // namespace
}  // namespace vardeck::test
