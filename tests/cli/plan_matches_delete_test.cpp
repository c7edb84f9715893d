// `plan` runs the core on a dry-run file system; `delete` runs it for real.
// On generated databases, also ones crafted to stop half-way, the plan must
// name exactly what delete then does, and restore must undo it byte for byte.

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "run_tool.h"
#include "sample_case.h"
#include "support/bytes.h"

namespace vardeck::test {
namespace {

using nlohmann::json;

// Holds a plan's JSON against what a delete run really leaves on disk. ExpectPlanMatchesDelete
// snapshots the scratch tree, runs plan and then delete with the same arguments, and rebuilds the
// sets of deleted, copied and changed files from the two snapshots. ExpectRestoreGivesBack has to
// come after it, because restore works from the backup that delete left behind. Paths are compared
// folded and relative to the scratch root, so the plan's names, given relative to the data folder,
// are converted first.
std::vector<std::string> Arguments(std::vector<std::string> head, const SampleCase& sample,
                                   const std::vector<std::string>& codes) {
    head.insert(head.end(), {"--db", sample.data().string()});
    head.insert(head.end(), codes.begin(), codes.end());
    return head;
}

// The plan's names as paths below the scratch root, folded.
std::set<std::string> BelowRoot(const json& names) {
    std::set<std::string> paths;
    for (const auto& name : names) {
        const std::string text = name.get<std::string>();
        // The plan names files relative to the data folder. "../divr/div00001.rte" loses its three
        // leading characters and becomes "divr/div00001.rte", while "todh.tab" becomes
        // "data/todh.tab".
        paths.insert(Folded(text.starts_with("../") ? text.substr(3) : "data/" + text));
    }
    return paths;
}

// The key must already be folded, since only the tree's names are folded here. The result points
// into the snapshot and is valid only as long as that snapshot lives; null means no such file.
const Bytes* FindFolded(const TreeSnapshot& tree, const std::string& key) {
    for (const auto& [name, bytes] : tree)
        if (Folded(name) == key) return &bytes;
    return nullptr;
}

// Reads the first four bytes as a little-endian number and divides it by 8: the bytes 24, 0, 0, 0
// give 3 records. A missing file, or one too short to hold the number, counts as none.
int HistoryRecords(const TreeSnapshot& tree) {
    const Bytes* history = FindFolded(tree, "data/hist.dir");
    if (!history || history->size() < 4) return 0;
    return ((*history)[0] | (*history)[1] << 8 | (*history)[2] << 16 | (*history)[3] << 24) / 8;
}

// A slot is cleared when its byte was non-zero before and is zero after: 7 7 0 turning into 7 0 0
// gives slot 1. The numbers come out ascending, and the caller compares them as a list, so the
// plan must list them in that order too. If either file is missing the result is empty.
std::vector<int> ClearedSlots(const TreeSnapshot& before, const TreeSnapshot& after) {
    std::vector<int> cleared;
    const Bytes* old = FindFolded(before, "data/todh.tab");
    const Bytes* now = FindFolded(after, "data/todh.tab");
    for (std::size_t k = 0; old && now && k < old->size() && k < now->size(); ++k)
        if ((*old)[k] != 0 && (*now)[k] == 0) cleared.push_back(static_cast<int>(k));
    return cleared;
}

// Runs plan, then delete, with the same codes, and compares what the plan
// named with what happened. Returns the plan.
json ExpectPlanMatchesDelete(const SampleCase& sample, const std::vector<std::string>& codes) {
    const TreeSnapshot before = Snapshot(sample.folder.root());
    const ToolRun plan = RunTool(Arguments({"plan", "--json"}, sample, codes));
    // This has to be checked before delete runs, both because delete's own changes would hide a
    // write by plan and because delete must start from the state the plan described.
    EXPECT_EQ(Differences(before, Snapshot(sample.folder.root())), std::vector<std::string>{}) << "plan changed it";
    // Forced: a run predicted to stop half-way is otherwise refused.
    const ToolRun run = RunTool(Arguments({"delete", "--force"}, sample, codes));
    const TreeSnapshot after = Snapshot(sample.folder.root());

    // A plan that predicts a stop has to exit with the same status as the delete that then stops.
    EXPECT_EQ(plan.exitStatus, run.exitStatus) << plan.err << run.err;
    const json predicted = plan.Json();

    // The lines are compared in order: the plan's messages first, then, for a run that stops, the
    // hint on undoing it, and the reason for the stop last.
    std::vector<std::string> stderrLines = predicted["messages"].get<std::vector<std::string>>();
    if (!predicted["completed"].get<bool>()) {
        stderrLines.push_back("To undo what it changed: vardeck-delete-cli restore --db " + sample.data().string());
        stderrLines.push_back(predicted["failure"].get<std::string>());
    }
    EXPECT_EQ(run.ErrLines(), stderrLines);
    // Delete prints to stdout exactly when it completes.
    EXPECT_EQ(run.out.empty(), !predicted["completed"].get<bool>());

    std::set<std::string> deleted, copied, changed;
    for (const auto& [name, bytes] : before)
        if (!after.count(name)) deleted.insert(Folded(name));
    for (const auto& [name, bytes] : after) {
        // The lookup uses the name as written, unfolded, so a file that came back in other letter
        // case would count as one deleted and one new.
        const auto old = before.find(name);
        const bool isNew = old == before.end(), differs = isNew || old->second != bytes;
        // The run's record in the backup folder is no file of the plan.
        if (Folded(name).starts_with("data/restore/.history/")) continue;
        if (Folded(name).starts_with("data/restore/")) {
            if (differs) copied.insert(Folded(name));
        } else if (differs) {
            // Outside the backup folder a run may rewrite or delete files but not create any.
            EXPECT_FALSE(isNew) << name << " appeared";
            changed.insert(Folded(name));
        }
    }
    EXPECT_EQ(deleted, BelowRoot(predicted["filesDeleted"]));
    EXPECT_EQ(copied, BelowRoot(predicted["backupCopies"]));
    const std::set<std::string> written = BelowRoot(predicted["filesWritten"]);
    // Checked in one direction only: a file written with the bytes it already had leaves no trace
    // in the snapshots, so the plan may name more files than changed.
    for (const auto& name : changed) {
        EXPECT_TRUE(written.count(name)) << name << " changed unannounced";
    }
    const std::set<std::string> present = FoldedKeys(after);
    // A file may be rewritten and later deleted in the same run, so only those not deleted must
    // still be there.
    for (const auto& name : written)
        if (!deleted.count(name)) {
            EXPECT_TRUE(present.count(name)) << name;
        }

    EXPECT_EQ(BelowRoot(predicted["routeFilesDeleted"]).size(),
              std::count_if(deleted.begin(), deleted.end(), [](auto& n) { return n.starts_with("divr/"); }));
    // The snapshots show only how many records went, not which, so the counts are compared.
    EXPECT_EQ(static_cast<int>(predicted["history"]["droppedRecords"].size()),
              HistoryRecords(before) - HistoryRecords(after));
    EXPECT_EQ(predicted["history"]["clearedSlots"].get<std::vector<int>>(), ClearedSlots(before, after));
    return predicted;
}

// Restore brings every file back with its bytes. The names are compared
// ignoring letter case: a file of a folder written in capitals comes back
// under the name its backup copy was given.
void ExpectRestoreGivesBack(const SampleCase& sample, const TreeSnapshot& original) {
    const ToolRun restore = RunTool({"restore", "--db", sample.data().string()});
    EXPECT_EQ(restore.exitStatus, 0) << restore.err;
    // The backup folder is still there after a restore, so both snapshots must leave it out; the
    // original has to come from SnapshotWithoutBackup as well.
    EXPECT_EQ(Differences(original, SnapshotWithoutBackup(sample.folder), true), std::vector<std::string>{});
}

TEST(PlanMatchesDelete, OnGeneratedDatabasesAndRestoreUndoesTheRun) {
    struct Case {
        std::uint64_t seed;
        bool upperCase;
        bool dropsConfiguration;
    };
    // The seed also sets how many codes are asked for, from 6 with seed 1 to 9 with seed 4.
    for (const Case c : {Case{1, false, false}, Case{2, false, true}, Case{3, true, true}, Case{4, false, false}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        const SampleCase sample(c.seed, c.upperCase);
        // Added before the snapshot below, so that restore is also measured on the configuration's
        // files.
        if (c.dropsConfiguration) sample.AddConfigurationOfSection();
        const TreeSnapshot original = SnapshotWithoutBackup(sample.folder);

        const json plan = ExpectPlanMatchesDelete(sample, sample.Codes(5 + c.seed));
        EXPECT_TRUE(plan["completed"].get<bool>());
        EXPECT_EQ(plan["sections"]["removed"], json::array({sample.section}));
        EXPECT_FALSE(plan["routeFilesDeleted"].empty());
        if (c.dropsConfiguration) {
            EXPECT_EQ(plan["configurationLists"]["deleted"], json::array({"cfg00042.dta"}));
            EXPECT_EQ(plan["history"]["droppedRecords"].size(), 2u);
        }
        ExpectRestoreGivesBack(sample, original);
    }
}

TEST(PlanMatchesDelete, WhenTheRunStopsHalfWay) {
    // One way to make a run stop. The shared_ptr<void> lets a case hand back an object of any type
    // and still has it destroyed properly; cases that only alter files return null.
    struct Case {
        const char* name;
        // Breaks the sample; what it returns is held while both commands run.
        std::function<std::shared_ptr<void>(const SampleCase&)> breakIt;
        std::function<std::string(const SampleCase&)> stopsWith;  // empty: any text
        // Kinds the plan must name among its other problems; further kinds do not fail the test.
        std::vector<std::string> otherKinds;
    };
    // Leaves a single value in the file, so with more than one member the later ones have none.
    auto shortValueFile = [](const SampleCase& s) {
        WriteBytes(s.data() / ("scp0" + s.section + ".zzz"), NumberListFile({1}));
    };
    auto noRouteFolder = [](const SampleCase& s) { std::filesystem::remove_all(s.folder.divr()); };
    const std::vector<Case> cases = {
        {"todh.tab too short to clear slots",
         [](const SampleCase& s) {
             s.AddConfigurationOfSection();
             // With 100 bytes left, slot 100 and those above it lie past the end of the table.
             WriteBytes(s.File("todh.tab"), Bytes(100, 7));
             return nullptr;
         },
         [](auto&) { return "rdtab."; },
         {"time-of-day-table"}},
        {"member value file shorter than its member list",
         [&](const SampleCase& s) {
             shortValueFile(s);
             return nullptr;
         },
         [](const SampleCase& s) {
             // The clean-up walks the members from the last; the first deletion is already out of bounds.
             return "List index out of bounds (" + std::to_string(s.members.size() - 1) + ")";
         },
         {"member-values-length"}},
        {"configuration list value that cannot be written back",
         [](const SampleCase& s) {
             // The -1 read as an unsigned 32-bit number is 4294967295, which is above the largest
             // signed value, 2147483647. That is the number the expected message quotes.
             WriteBytes(s.data() / "cfg00043.dta", NumberListFile({std::stoi(s.section), 7, -1}));
             return nullptr;
         },
         [](auto&) { return "'4294967295' is not a valid integer value."; },
         {"unwritable-value"}},
        {"route folder missing",
         [&](const SampleCase& s) {
             noRouteFolder(s);
             return nullptr;
         },
         [](auto&) { return "I/O error 2."; },
         {"missing-route-folder"}},
        {"a member's file locked by another program",
         [](const SampleCase& s) {
             // The file itself is unchanged and only the lock causes the failure, so it is
             // returned to stay held through both commands.
             return std::make_shared<HeldLock>(s.data() / "units" / ("int0" + s.members.front() + ".unt"));
         },
         [](const SampleCase& s) { return "Cannot back up units/int0" + s.members.front() + ".unt."; },
         {"locked"}},
        {"two problems: the first stops the run, the plan names the second",
         [&](const SampleCase& s) {
             shortValueFile(s);
             noRouteFolder(s);
             return nullptr;
         },
         nullptr,
         {"member-values-length", "missing-route-folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SampleCase sample(7);
        const TreeSnapshot original = SnapshotWithoutBackup(sample.folder);
        json plan;
        TreeSnapshot broken;
        {
            // The block ends before the restore, so a lock is released by then and the restore can
            // write the file.
            const auto held = c.breakIt(sample);
            // Taken after the break: restore owes back the broken state the run started from, not
            // the intact sample.
            broken = SnapshotWithoutBackup(sample.folder);
            plan = ExpectPlanMatchesDelete(sample, sample.Codes(4));
        }
        ASSERT_FALSE(plan["completed"].get<bool>());
        // An empty std::function tests false here; calling it would throw.
        if (c.stopsWith) {
            EXPECT_EQ(plan["failure"], c.stopsWith(sample));
        }
        std::set<std::string> kinds;
        for (const auto& problem : plan["otherProblems"]) kinds.insert(problem["kind"].get<std::string>());
        for (const auto& kind : c.otherKinds) {
            EXPECT_TRUE(kinds.count(kind)) << kind << " not named";
        }

        // Everything the run changed before it stopped was copied first.
        ExpectRestoreGivesBack(sample, broken);
    }
}

// A database reached through a link, with a decoy "divr" beside the link: plan
// and delete both take the routes beside the real folder, and the decoy stays.
TEST(PlanMatchesDelete, ADatabaseReachedThroughALinkUsesTheRoutesBesideItsRealPlace) {
    ScratchFolder folder;
    // Unit 0012 is the only member of section 0007, so deleting it empties that section. The route
    // carrying 7 goes with it and the one carrying 8 stays.
    DatabaseBuilder(folder.data())
        .units({{"0012", "0001"}, {"0013", "0001"}})
        .structs({"0012", "0013"})
        .dets({})
        .links({})
        .section("0007", {"0012"})
        .route("div00001.rte", 7)
        .route("div00002.rte", 8);
    const std::filesystem::path other = folder.root() / "other";
    // The decoy has the same file name and also carries the number 7, so a run looking beside the
    // link would have a route to find there.
    const Bytes decoy = Concat({Bytes(20), Int32(7)});
    WriteBytes(other / "divr" / "div00001.rte", decoy);
    // Taken as text, "../divr" from the link leads to other/divr; from the folder it points to, it
    // leads to the divr below the scratch root.
    std::filesystem::create_symlink(folder.data(), other / "datalink");
    const std::string link = (other / "datalink").string();

    const ToolRun plan = RunTool({"plan", "--json", "--db", link, "0012"});
    ASSERT_EQ(plan.exitStatus, 0) << plan.err;
    // The decoy would be named with this same text, so only the file checks after the delete tell
    // which folder was used.
    EXPECT_EQ(plan.Json()["routeFilesDeleted"], json::array({"../divr/div00001.rte"}));
    const ToolRun run = RunTool({"delete", "--db", link, "0012"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.divr() / "div00001.rte"));
    EXPECT_TRUE(std::filesystem::exists(folder.divr() / "div00002.rte"));
    EXPECT_EQ(ReadBytes(other / "divr" / "div00001.rte"), decoy);
}

}  // namespace
}  // namespace vardeck::test
