/*
 * Deletes the unit ab12 while one step of the clean-up after it is made to fail, and checks both
 * the error text and which files had changed by then. Run takes a table of cases: it prepares each
 * one, snapshots the database folder, lets the deletion fail, and compares the folder with the
 * snapshot plus the case's listed changes. Those lists therefore record the order of the clean-up:
 * section files, configuration lists, time-of-day table, history, and route files last. Failing
 * backups are tested apart, because they must stop the run before any change.
 */
#include <functional>

#include "deletion_fixture.h"
#include "support/listing.h"
#include "support/platform_texts.h"

namespace vardeck::test {
namespace {

using Change = std::pair<std::string, std::optional<Bytes>>;  // no bytes: the file is gone
Change Gone(const std::string& name) { return {name, std::nullopt}; }

// Each case deletes the unit ab12, which owns nothing; the sections and the
// faults are the case's own. The run must fail with the case's text, having
// done exactly what came before the failure.
class CleanupFailureTest : public DeletionTest {
protected:
    // The history record that starts with 0x07 has configuration 3 in its fifth byte, and slot 0
    // of the time-of-day table holds that 7. Dropping configuration 3 must clear both and leave
    // the pair 0x08 and slot 1 alone.
    CleanupFailureTest() {
        build.units({{"ab12", "0001"}, {"cd34", "0001"}}).structs({}).dets({}).links({});
        build.history({{0x07, 0x03}, {0x08, 0x04}}).todh(TimeOfDay({{0, 7}, {1, 8}}));
    }

    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::string text;
        std::function<std::vector<Change>()> changes;  // of the database folder, once the run has failed
    };

    void Run(const std::vector<Case>& cases) {
        const TreeSnapshot database = Database();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.setUp();
            // Taken after setUp, so that the files a case adds do not count as changes made by the
            // run.
            const TreeSnapshot before = Database();
            EXPECT_EQ(DeleteFailing({"ab12"}), c.text);
            TreeSnapshot expected = before;
            // Units.dir is rewritten before the clean-up starts, so ab12's record is gone in each
            // of these cases, however early the clean-up fails.
            expected["units.dir"] = RecordFile({Text("cd340001")});
            // Called only after the run, because some cases learn their file names in setUp and
            // one looks at the restore folder.
            for (const auto& [name, bytes] : c.changes()) {
                if (bytes) expected[name] = *bytes;
                else expected.erase(name);
            }
            EXPECT_EQ(Database(), expected);
            Reset(database, {});
        }
    }

    // A section that only ab12 belongs to, listed in the configuration 3 alone.
    void SectionThatEmpties(const std::string& section = "0005") {
        // The list cfg00003.dta holds nothing but 5, so removing section 5 empties it and
        // configuration 3 is dropped. The route file names section 6: it needs no change but is
        // still read, which lets the later tests make it fail.
        build.section(section, {"ab12"}).file("todp" + section + ".tab", {1}).numberList("cfg00003.dta", {5});
        build.route("div00001.rte", 6);
    }
    std::vector<Change> SectionGone(const std::string& section = "0005") {
        return {Gone("scf0" + section + ".cfg"), Gone("todp" + section + ".tab")};
    }
    // What dropping configuration 3 changes.
    std::vector<Change> ConfigurationDropped() {
        // What stays is the history record of 0x08 and slot 1 of the table; the record with 0x03
        // in its fifth byte and the slot holding 7 are gone.
        return {Gone("cfg00003.dta"), {"hist.dir", RecordFile({Bytes{0x08, 0xA1, 0xA2, 0xA3, 0x04, 0xB1, 0xB2, 0xB3}})},
                {"todh.tab", TimeOfDay({{1, 8}})}};
    }

    // Two lists holding 5 and 6; the one the folder lists second then gets
    // the given content. Gives their names in listing order.
    std::pair<std::string, std::string> TwoLists(const Bytes& second) {
        // The folder's listing order is not fixed, so the names are taken from a real listing.
        // That way the faulty content goes to the list handled second, and the first one is known
        // to be finished.
        build.numberList("cfg00001.dta", {5, 6}).numberList("cfg00002.dta", {5, 6});
        const auto order = test::Listed(fs, ws.database.Root(), NamePattern::Glob("cfg*.dta"));
        build.file(order[1], second);
        return {order[0], order[1]};
    }

    static std::vector<Change> Join(std::vector<Change> a, const std::vector<Change>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(CleanupFailureTest, ASectionThatKeepsMembersStopsWhereItFails) {
    // The unit ab12 is at index 1, and the value file holds one value per member at the same
    // index. A file with a single value therefore fails with "List index out of bounds (1)".
    auto keeps = [&](const Bytes& values) { build.section("0006", {"cd34", "ab12"}).file("scp00006.001", values); };
    const Change memberFileWritten{"scf00006.cfg", CodeListFile({"cd34"})};
    // The cases follow the order of the work: value files are read and shortened first, then the
    // member file is written, then the value files. In the last case ab12's 2 is removed and the
    // remaining -1 reads as 4294967295, which fails only after the member file was written.
    Run({
        {"a value file cannot be read",
         [&] {
             keeps(NumberListFile({1, 2}));
             fs.FailEvery(CallKind::Open, "scp00006.001", Fault::Locked);
         },
         "ldList", [] { return std::vector<Change>{}; }},
        {"a value file shorter than the member list", [&] { keeps(NumberListFile({1})); },
         "List index out of bounds (1)", [] { return std::vector<Change>{}; }},
        {"the member file cannot be written",
         [&] {
             keeps(NumberListFile({1, 2}));
             fs.FailEvery(CallKind::WriteFile, "scf00006.cfg", Fault::DiskFull);
         },
         "SavList", [] { return std::vector<Change>{}; }},
        {"a value file cannot be written",
         [&] {
             keeps(NumberListFile({1, 2}));
             fs.FailEvery(CallKind::WriteFile, "scp00006.001", Fault::WriteError);
         },
         "SavList", [&] { return std::vector<Change>{memberFileWritten}; }},
        {"a value that does not convert back", [&] { keeps(NumberListFile({-1, 2})); },
         "'4294967295' is not a valid integer value", [&] { return std::vector<Change>{memberFileWritten}; }},
    });
}

TEST_F(CleanupFailureTest, AFailingConfigurationListLeavesTheListsBeforeItDone) {
    // Filled by setUp and read by firstDone once the run is over, so both lambdas must capture it
    // by reference.
    std::pair<std::string, std::string> lists;
    auto removes = [&](const Bytes& second) {
        build.section("0005", {"ab12"}).file("todp0005.tab", {1});
        lists = TwoLists(second);
    };
    // By then the section's own files are gone and the first list has gone from 5 and 6 to 6
    // alone; the second list must still have its old bytes.
    auto firstDone = [&] { return Join(SectionGone(), {{lists.first, NumberListFile({6})}}); };
    Run({
        {"a list cannot be read",
         [&] {
             removes(NumberListFile({5, 6}));
             fs.FailEvery(CallKind::Open, lists.second, Fault::Locked);
         },
         "ldList", firstDone},
        {"a list holds a value that does not convert back", [&] { removes(NumberListFile({5, -2})); },
         "'4294967294' is not a valid integer value", firstDone},
        {"a list cannot be written",
         [&] {
             removes(NumberListFile({5, 6}));
             fs.FailEvery(CallKind::WriteFile, lists.second, Fault::DiskFull);
         },
         "SavList", firstDone},
        {"an emptied list whose name is no number",
         [&] { build.section("0005", {"ab12"}).file("todp0005.tab", {1}).numberList("cfg0xyz.dta", {5}); },
         "'xyz.' is not a valid integer value",
         [&] {
             // The list went, but not without its copy.
             EXPECT_EQ(ReadBytes(restore() / "cfg0xyz.dta"), NumberListFile({5}));
             // The configuration number is taken from characters 5 to 8 of the name, here "xyz.",
             // and is converted only after the emptied list has been deleted.
             return Join(SectionGone(), {Gone("cfg0xyz.dta")});
         }},
    });
}

// The run copies the lists and route files the clean-up changes with the
// rest of its footprint, so a copy that fails stops it before any change.
TEST_F(CleanupFailureTest, AListOrRouteFileThatCannotBeBackedUpStopsTheRunBeforeAnyChange) {
    struct BackupCase {
        const char* what;
        std::function<void()> setUp;
        std::string text;
    };
    const BackupCase cases[] = {
        {"a list that cannot be backed up",
         [&] {
             build.section("0005", {"ab12"}).file("todp0005.tab", {1}).numberList("cfg00001.dta", {5, 6});
             fs.FailEvery(CallKind::CopyFile, "cfg00001.dta", Fault::CopyFails);
         },
         "Cannot back up cfg00001.dta"},
        {"an emptied list that cannot be backed up",
         [&] {
             SectionThatEmpties();
             fs.FailEvery(CallKind::CopyFile, "cfg00003.dta", Fault::DiskFull);
         },
         "Cannot back up cfg00003.dta"},
        {"a route file that cannot be backed up",
         [&] {
             SectionThatEmpties();
             // This route file names the section that goes, so the clean-up would change it and it
             // belongs to what is copied beforehand.
             build.route("div00002.rte", 5);
             fs.FailEvery(CallKind::CopyFile, "divr/div00002.rte", Fault::CopyFails);
         },
         "Cannot back up divr/div00002.rte"},
    };
    const TreeSnapshot database = Database();
    for (const BackupCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        const TreeSnapshot before = Database();
        // The route folder gets a snapshot of its own, so a change to a route file is noticed as
        // well.
        const TreeSnapshot routes = Snapshot(divr());
        EXPECT_EQ(DeleteFailing({"ab12"}), c.text);
        // Unlike in Run, even units.dir must be untouched, because the copies come before the
        // first write.
        EXPECT_EQ(Database(), before);
        EXPECT_EQ(Snapshot(divr()), routes);
        Reset(database, {});
    }
}

TEST_F(CleanupFailureTest, AFailingHistoryOrTimeOfDayTableLeavesTheListDeleted) {
    // The emptied list is deleted before the table and the history are touched, so it is missing
    // in each of these cases.
    auto listGone = [&] { return Join(SectionGone(), {Gone("cfg00003.dta")}); };
    Run({
        {"no time-of-day table",
         [&] {
             SectionThatEmpties();
             std::filesystem::remove(data() / "todh.tab");
         },
         "rdtab", listGone},
        {"a short time-of-day table",
         [&] {
             SectionThatEmpties();
             build.todh(Bytes(671, 7));
         },
         "rdtab", listGone},
        {"a locked time-of-day table",
         [&] {
             SectionThatEmpties();
             fs.FailEvery(CallKind::Open, "todh.tab", Fault::Locked);
         },
         "rdtab", listGone},
        {"a time-of-day table that cannot be written",
         [&] {
             SectionThatEmpties();
             fs.FailEvery(CallKind::WriteFile, "todh.tab", Fault::DiskFull);
         },
         "wrttab", listGone},
        {"a history that cannot be written",
         [&] {
             // The table is written before the history, so slot 0 is already cleared here while
             // hist.dir keeps its old bytes.
             SectionThatEmpties();
             fs.FailEvery(CallKind::WriteFile, "hist.dir", Fault::WriteError);
         },
         "edhist", [&] { return Join(listGone(), {{"todh.tab", TimeOfDay({{1, 8}})}}); }},
    });
}

TEST_F(CleanupFailureTest, AFailingRouteFolderOrRouteFileComesAfterTheLists) {
    // Route files come last: each of these failures finds the lists, the table and the history
    // already finished.
    auto listsDone = [&] { return Join(SectionGone(), ConfigurationDropped()); };
    Run({
        {"no route folder",
         [&] {
             SectionThatEmpties();
             std::filesystem::remove_all(divr());
         },
         "I/O error 2", listsDone},
        {"a file where the route folder should be",
         [&] {
             SectionThatEmpties();
             std::filesystem::remove_all(divr());
             // A plain file in the folder's place raises another condition than a missing folder,
             // so its text is taken from IoErrorText.
             WriteBytes(divr(), {1});
         },
         IoErrorText(IoCondition::NotFolder), listsDone},
        {"a locked route file",
         [&] {
             SectionThatEmpties();
             // The file names section 6 and would not change, yet its fault still ends the run,
             // since it must be read before that is known.
             fs.FailEvery(CallKind::Open, "divr/div00001.rte", Fault::Locked);
         },
         "rdtab", listsDone},
        {"a short route file",
         [&] {
             SectionThatEmpties();
             WriteBytes(divr() / "div00001.rte", Bytes(23, 0));
         },
         "rdtab", listsDone},
        {"a section that is no number, with a route file", [&] { SectionThatEmpties("00x5"); },
         "'00x5' is not a valid integer value", [&] { return SectionGone("00x5"); }},
    });
    // Starts again with an empty route folder. It has to exist, because a missing one is a failure
    // of its own.
    std::filesystem::remove_all(divr());
    std::filesystem::create_directories(divr());
    SectionThatEmpties("00x5");
    // Takes away the one route file that SectionThatEmpties adds. Lists are matched by text, so
    // "00x5" passes them without being converted, and only a route file would need it as a number.
    std::filesystem::remove(divr() / "div00001.rte");
    EXPECT_EQ(DeleteFailing({"ab12"}), "") << "without a route file the section number is never converted";
}

}  // namespace
}  // namespace vardeck::test
