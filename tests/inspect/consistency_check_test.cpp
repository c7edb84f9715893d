// The consistency check on a clean database and on one with each kind of problem.

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "inspect/consistency_check.h"
#include "support/native_file_system.h"
#include "sample/sample_database.h"
#include "support/bytes.h"
#include "support/consistent_database.h"
#include "support/held_lock.h"

namespace vardeck::test {
namespace {

// Each check gets a file system of its own, so nothing learned about a folder in one check can
// carry over into the next.
std::vector<Problem> Check(const ScratchFolder& folder) {
    test::NativeFileSystem fs;
    return CheckConsistency(fs, folder.data());
}

// Gives one line per problem in the order found. Comparing this text with the expected one,
// instead of comparing counts, makes a failing test print what was found.
std::string Listed(const std::vector<Problem>& problems) {
    std::string listed;
    for (const Problem& problem : problems) listed += problem.kind + " " + problem.where + ": " + problem.text + "\n";
    return listed;
}

TEST(CheckConsistency, FindsNothingInACleanDatabase) {
    ScratchFolder small;
    WriteConsistentDatabase(small);
    EXPECT_EQ(Listed(Check(small)), "");

    ScratchFolder sample;
    // The data folder is removed first, so that everything the check finds in it was put there by
    // the sample writer, which is given the root.
    std::filesystem::remove_all(sample.data());
    WriteSampleDatabase(sample.root(), SampleOptions{60, 11, false});
    EXPECT_EQ(Listed(Check(sample)), "");
}

// Each case makes one change to a fresh consistent database and expects exactly one problem, so a
// change that also sets off a second check fails the case.
TEST(CheckConsistency, NamesEachKindOfProblemAndWhatARunMustTouchToMeetIt) {
    struct Case {
        const char* kind;
        std::string where;
        Stops stops;
        // Returns whatever must stay alive while the check runs: a HeldLock for the locked files,
        // nullptr otherwise. A shared_ptr<void> made from a shared_ptr<HeldLock> still runs the
        // HeldLock destructor.
        std::function<std::shared_ptr<void>(const ScratchFolder&)> breakIt;
        std::string touched = "";  // where a run meets it, when not `where`
    };
    auto file = [](const char* name, Bytes bytes) {
        // The inner lambda captures by value because it runs long after this call has returned,
        // when a reference to the bytes would dangle.
        return [=](const ScratchFolder& f) {
            WriteBytes(f.data() / name, bytes);
            return nullptr;
        };
    };
    // Small differences between cases matter. For scp00007.val two values is the fitting length:
    // one value stops a run that touches the file, three are reported but stop nothing, and two
    // with a -5 among them raise only unwritable-value. Its unreadable form promises 8 bytes and
    // holds 4.
    const std::vector<Case> cases = {
        {"orphan-detector", "det00001.dta", Stops::Never, file("det00001.dta", Text("0099"))},
        {"orphan-link", "link0005.dta", Stops::Never, file("link0005.dta", Concat({Int32(5), Text("0099")}))},
        // Left by a plain restore after several runs: files of units, detectors and links no directory lists.
        {"orphaned-unit-file", "units/int00099.unt", Stops::Never, file("units/int00099.unt", Text("unit"))},
        {"orphaned-unit-file", "units/tp0099.x", Stops::Never, file("units/tp0099.x", Text("tp"))},
        {"orphaned-detector-file", "det00077.dta", Stops::Never, file("det00077.dta", Text("0012"))},
        {"orphaned-link-file", "lnkh0009.001", Stops::Never, file("lnkh0009.001", Text("h"))},
        {"missing-data-file", "det00002.dta", Stops::Never,
         [](const ScratchFolder& f) {
             // Only the file goes; whatever lists the detector stays as it was. The next case
             // keeps the file but cuts its text to two characters, which is reported as unreadable
             // instead.
             std::filesystem::remove(f.data() / "det00002.dta");
             return nullptr;
         }},
        {"unreadable", "det00002.dta", Stops::Never, file("det00002.dta", Text("00"))},
        {"missing-member-file", "scf02.cf.cfg", Stops::Never, file("scf12.cfg", CodeListFile({"0012"}))},
        {"member-values-length", "scp00007.val", Stops::IfFileTouched, file("scp00007.val", NumberListFile({10}))},
        {"member-values-length", "scp00007.val", Stops::Never, file("scp00007.val", NumberListFile({10, 20, 30}))},
        {"unwritable-value", "scp00007.val", Stops::IfFileTouched, file("scp00007.val", NumberListFile({10, -5}))},
        {"unreadable", "scp00007.val", Stops::IfFileTouched, file("scp00007.val", CountedFile(8, Int32(10)))},
        {"unknown-section", "cfg00003.dta", Stops::Never, file("cfg00003.dta", NumberListFile({7, 8}))},
        {"bad-configuration-number", "cfgx.dta", Stops::IfFileTouched, file("cfgx.dta", NumberListFile({7}))},
        {"unknown-section", "../divr/div00001.rte", Stops::Never,
         [](const ScratchFolder& f) {
             // Section 8 does not exist, as in the cfg00003.dta case above. Places outside the
             // data folder are given relative to it, hence the ../divr prefix.
             DatabaseBuilder(f.data()).route("div00001.rte", 8);
             return nullptr;
         }},
        {"unreadable", "../divr/div00002.rte", Stops::IfFileTouched,
         [](const ScratchFolder& f) {
             // One byte short: the well-formed route file in a later case has 20 + 4 = 24. The 671
             // bytes of todh.tab miss their 672 in the same way.
             WriteBytes(f.divr() / "div00002.rte", Bytes(23, 0));
             return nullptr;
         }},
        {"missing-route-folder", "../divr", Stops::IfSectionRemoved,
         [](const ScratchFolder& f) {
             std::filesystem::remove_all(f.divr());
             return nullptr;
         }},
        {"time-of-day-table", "todh.tab", Stops::IfSectionRemoved, file("todh.tab", Bytes(671, 0x04))},
        {"case-twins", "det00002.dta", Stops::IfFileTouched, file("DET00002.DTA", Text("0013"))},
        {"case-twins", "../divr/div00001.rte", Stops::IfFileTouched,
         [](const ScratchFolder& f) {
             // The number after the 20 bytes is 7, a section that exists, so the second file is
             // sound in itself and the clash of names is the one problem.
             WriteBytes(f.divr() / "DIV00001.RTE", Concat({Bytes(20), Int32(7)}));
             return nullptr;
         }},
        {"case-twins", "restore/units/int00012.unt", Stops::IfFileTouched,
         [](const ScratchFolder& f) {
             // Twins within the backup are reported too, under the lower-case name as in the other
             // twin cases.
             WriteBytes(f.data() / "restore" / "units" / "int00012.unt", Text("unit"));
             WriteBytes(f.data() / "restore" / "units" / "INT00012.UNT", Text("UNIT"));
             return nullptr;
         }},
        {"unreadable", "struct.dir", Stops::Never, file("struct.dir", CountedFile(16, Text("0012")))},
        {"unreadable", "hist.dir", Stops::IfFileTouched, file("hist.dir", CountedFile(-16, {}))},
        // A locked copy in the backup stops a run where it copies the original.
        {"locked", "restore/dets.dir", Stops::IfFileTouched,
         [](const ScratchFolder& f) {
             // The problem is found at the copy, but a run meets it when it touches the original,
             // so this case alone fills in `touched`.
             WriteBytes(f.data() / "restore" / "dets.dir", NumberListFile({1}));
             return std::make_shared<HeldLock>(f.data() / "restore" / "dets.dir");
         },
         "dets.dir"},
        {"locked", "units/int00012.unt", Stops::IfFileTouched,
         [](const ScratchFolder& f) {
             // Unit 0012 is listed, unlike the 0099 of the orphan cases, so the lock is all there
             // is to report.
             WriteBytes(f.data() / "units" / "int00012.unt", Text("unit"));
             return std::make_shared<HeldLock>(f.data() / "units" / "int00012.unt");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.where);
        ScratchFolder folder;
        WriteConsistentDatabase(folder);
        // Kept in a variable until the end of the round: dropped at once, the lock would be gone
        // before the check ran. Being declared after the folder, it is also released before the
        // folder is destroyed.
        const auto held = c.breakIt(folder);
        const std::vector<Problem> found = Check(folder);
        // An ASSERT, since found[0] below needs an entry. It ends the whole test, so later cases
        // do not run after a wrong count.
        ASSERT_EQ(found.size(), 1u) << Listed(found);
        EXPECT_EQ(found[0].kind, c.kind);
        EXPECT_EQ(found[0].where, c.where);
        EXPECT_EQ(found[0].stops, c.stops);
        // A problem that stops a run at a file has to carry that file. It is turned into the same
        // form as `where` and must match it unless the case gives another place.
        if (c.stops == Stops::IfFileTouched) {
            test::NativeFileSystem fs;
            ASSERT_TRUE(found[0].file.has_value());
            EXPECT_EQ(WhereIs(DatabaseFolder(fs, folder.data()), *found[0].file), c.touched.empty() ? c.where : c.touched);
        }
    }
}

TEST(CheckConsistency, ChangesNothingAndNamesProblemsInTheOrderItLooks) {
    ScratchFolder folder;
    WriteConsistentDatabase(folder);
    // Written before the detector file but reported after it: the order comes from the check, not
    // from when the files were made.
    WriteBytes(folder.data() / "cfg00003.dta", NumberListFile({7, 8}));
    WriteBytes(folder.data() / "det00001.dta", Text("0099"));
    // Taken after the damage and over the whole scratch root, so a check that repaired, created or
    // removed a file there would show.
    const TreeSnapshot before = Snapshot(folder.root());
    EXPECT_EQ(Listed(Check(folder)),
              "orphan-detector det00001.dta: detector 0001 belongs to unit 0099, which units.dir does not list\n"
              "unknown-section cfg00003.dta: names sections that do not exist: 0008\n");
    EXPECT_EQ(Snapshot(folder.root()), before);
}

}  // namespace
}  // namespace vardeck::test
