// A Ctrl-C (or TERM) during a long delete at a terminal: the run stops at the
// next point between two changes, its record tells how far it got, the last
// line tells how to undo it, and that undo gives the folders back.

#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "run_tool.h"
#include "sample/sample_database.h"
#include "support/program_output.h"

namespace vardeck::test {
namespace {

// The last line the terminal showed, without its line end.
std::string LastLine(const std::string& shown) {
    std::vector<std::string> lines = LinesOf(shown);
    while (!lines.empty() && (lines.back().empty() || lines.back() == "\r")) lines.pop_back();
    if (lines.empty()) return "";
    std::string last = lines.back();
    if (!last.empty() && last.back() == '\r') last.pop_back();
    // A progress line wiped on the same line leaves its carriage return and spaces before.
    if (const std::size_t cr = last.rfind('\r'); cr != std::string::npos) last.erase(0, cr + 1);
    return last;
}

TEST(InterruptAtATerminal, ACtrlCStopsTheRunBetweenTwoChangesAndItsUndoGivesTheFoldersBack) {
    const struct {
        const char* what;
        TerminalTrigger trigger;
        int exitStatus;   // -1: ended by the signal at once
    } cases[] = {
        {"Ctrl-C while backing up", {"Backing up", "\x03"}, 130},
        {"Ctrl-C while deleting", {"Deleting", "\x03"}, 130},
        {"TERM while deleting", {"Deleting", "", SIGTERM}, 143},
        // The second comes while the first stop is under way (its record being written).
        {"a second Ctrl-C within a second", {"Deleting", "\x03", 0, 30}, -1},
    };
    // In memory: each case copies, runs, reads and restores a city's worth of files.
    ScratchFolder pristine(ScratchFolder::Place::InMemory);
    WriteSampleDatabase(pristine.root(), {.units = 2000, .seed = 7});
    const std::vector<std::string> units = ListedUnits(pristine.data());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder(ScratchFolder::Place::InMemory);
        std::filesystem::remove_all(folder.root());
        std::filesystem::copy(pristine.root(), folder.root(), std::filesystem::copy_options::recursive);
        const TreeSnapshot before = SnapshotWithoutBackup(folder);
        const std::string db = folder.data().string();
        // --force: no prediction first, which would double the time of each case.
        std::vector<std::string> arguments{"delete", "--yes", "--force", "--db", db};
        arguments.insert(arguments.end(), units.begin(), units.end());

        const ToolRun run = RunToolOnTerminal(arguments, "", c.trigger);
        if (c.exitStatus < 0) {
            EXPECT_EQ(run.endedBySignal, SIGINT) << run.out;
        } else {
            EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out;
            EXPECT_EQ(LastLine(run.out), "To undo it: vardeck-delete-cli restore --db " + db + " --before 1") << run.out;
        }

        // The record counts what the tree shows gone and changed, also for a run ended at once.
        const TreeSnapshot stopped = SnapshotWithoutBackup(folder);
        std::size_t gone = 0, changed = 0;
        for (const auto& [name, bytes] : before) {
            const auto now = stopped.find(name);
            gone += now == stopped.end();
            changed += now != stopped.end() && now->second != bytes;
        }
        const ToolRun history = RunTool({"history", "--db", db, "--json"});
        ASSERT_EQ(history.exitStatus, 0) << history.err;
        const nlohmann::json record = history.Json()["runs"][0];
        EXPECT_EQ(record["outcome"], "interrupted") << record;
        EXPECT_EQ(record["deleted"], gone) << record;
        EXPECT_GE(record["rewritten"].get<std::size_t>(), changed) << record;
        EXPECT_LT(gone, before.size());

        const ToolRun undone = RunTool({"restore", "--db", db, "--before", "1"});
        EXPECT_EQ(undone.exitStatus, 0) << undone.err;
        EXPECT_EQ(Differences(before, SnapshotWithoutBackup(folder)), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace vardeck::test
