// One exit-code table for every command: each way a command line or its
// folder can be wrong ends every command alike, with the failure as the last
// stderr line (or, for a usage error, the line before the usage line) and,
// with --json, the error object on stdout.

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "run_tool.h"

namespace vardeck::test {
namespace {

const std::string kNoRun = "There is no run 99 in the backup folder's history: `vardeck-delete-cli history` lists the runs.";
const std::string kNoDeletionRun =
    "There is no deletion run 99 in the backup folder's history: `vardeck-delete-cli history` lists the runs.";

TEST(ExitCodes, EveryCommandEndsEveryMistakeTheSameWay) {
    ScratchFolder folder;
    OneSection(folder);
    const std::string db = folder.data().string(), missing = (folder.root() / "nowhere").string();
    ASSERT_EQ(RunTool({"delete", "--db", db, "AB01"}).exitStatus, 0);  // run 1, for the ids

    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string failure;
        bool usage;         // a usage error: the usage line of the command follows the failure
        bool json = true;   // the command takes --json
    };
    const Case cases[] = {
        // No command, or none of these.
        {{}, 2, "a command is required", true, false},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'", true, false},
        {{"-V"}, 2, "unknown option '-V'", true, false},
        {{"help", "frobnicate"}, 2, "unknown command 'frobnicate'", true, false},
        // An unknown option, or a missing value, of every command.
        {{"list", "--frob"}, 2, "unknown option '--frob'", true},
        {{"check", "--frob"}, 2, "unknown option '--frob'", true},
        {{"plan", "--frob", "0012"}, 2, "unknown option '--frob'", true},
        {{"delete", "-x", "0012"}, 2, "unknown option '-x'", true},
        {{"restore", "--frob"}, 2, "unknown option '--frob'", true},
        {{"history", "--frob"}, 2, "unknown option '--frob'", true},
        {{"history", "show", "--limit", "1", "1"}, 2, "unknown option '--limit'", true},
        {{"make-sample", "--frob", "x"}, 2, "unknown option '--frob'", true, false},
        {{"restore", "--before"}, 2, "option '--before' needs a value: ID", true},
        {{"list", "extra"}, 2, "unexpected argument 'extra'", true},
        {{"plan"}, 2, "missing CODE (a unit code from 'list', e.g. 0465)", true},
        // A number, a run id or a code that cannot be taken.
        {{"restore", "--before", "abc"}, 2, "--before takes a run id from 'history', e.g. 3", true},
        {{"restore", "--before", "0"}, 2, "--before takes a run id from 'history', e.g. 3", true},
        {{"restore", "--before", "-1"}, 2, "--before takes a run id from 'history', e.g. 3", true},
        {{"restore", "--before", "9999999999999"}, 2, "--before takes a run id from 'history', e.g. 3", true},
        {{"restore", "--before", "99"}, 2, kNoDeletionRun, false},
        {{"history", "--limit", "x"}, 2, "--limit takes a number of runs, e.g. 10", true},
        {{"history", "show", "abc"}, 2, "history show takes a run id from 'history', e.g. 3", true},
        {{"history", "show", "99"}, 2, kNoRun, false},
        {{"plan", "ZZZZ"}, 2, "No unit in service has the code ZZZZ", false},
        {{"delete", "ZZZZ"}, 2, "No unit in service has the code ZZZZ", false},
        {{"make-sample", "x", "--units", "many"}, 2, "--units takes a number of units from 0 to 9000, e.g. 5000", true, false},
        {{"make-sample", "x", "--seed", "-3"}, 2,
         "--seed takes a whole number from 0 to 18446744073709551615, e.g. 7", true, false},
        // No database folder.
        {{"list", "--db", missing}, 2, "Database not found!", false},
        {{"check", "--db", missing}, 2, "Database not found!", false},
        {{"plan", "--db", missing, "0012"}, 2, "Database not found!", false},
        {{"delete", "--db", missing, "0012"}, 2, "Database not found!", false},
        {{"restore", "--db", missing}, 2, "Database not found!", false},
        {{"history", "--db", missing}, 2, "Database not found!", false},
        {{"history", "show", "1", "--db", missing}, 2, "Database not found!", false},
    };
    for (const Case& c : cases) {
        for (const bool json : {false, true}) {
            if (json && !c.json) continue;
            std::vector<std::string> arguments = c.arguments;
            const bool hasDb = std::find(arguments.begin(), arguments.end(), "--db") != arguments.end();
            if (!hasDb && !arguments.empty() && arguments[0] != "make-sample" && arguments[0] != "help" &&
                arguments[0][0] != '-' && arguments[0] != "frobnicate")
                arguments.insert(arguments.begin() + 1, {"--db", db});
            // Right after the command's words, where no option can take it for its value.
            const std::size_t words = arguments.size() > 1 && arguments[0] == "history" && arguments[1] == "show" ? 2 : 1;
            if (json) arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(words), "--json");
            std::string line;
            for (const std::string& argument : arguments) line += " " + argument;
            SCOPED_TRACE("vardeck-delete-cli" + line);

            const ToolRun run = RunTool(arguments, folder.root());
            EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
            const std::vector<std::string> lines = run.ErrLines();
            ASSERT_GE(lines.size(), c.usage ? 2u : 1u) << run.err;
            if (c.usage) {
                EXPECT_EQ(lines[lines.size() - 2], c.failure) << run.err;
                EXPECT_TRUE(lines.back().starts_with("usage: vardeck-delete-cli")) << run.err;
            } else {
                EXPECT_EQ(lines.back(), c.failure) << run.err;
            }
            if (json)
                EXPECT_EQ(run.Json(), (nlohmann::json{{"format", 2}, {"error", c.failure}})) << run.out;
            else
                EXPECT_EQ(run.out, "");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder.root() / "x"));
}

// The failures of a command that started: exit 1, with or without a document.
TEST(ExitCodes, FailuresAndFindingsExitOne) {
    ScratchFolder folder;
    OneSection(folder);
    const std::string db = folder.data().string();

    // No route folder: a run that removes the section would stop half-way.
    std::filesystem::remove(folder.divr());
    const TreeSnapshot before = Snapshot(folder.root());
    const ToolRun check = RunTool({"check", "--json", "--db", db});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_FALSE(check.Json()["problems"].empty()) << check.out;
    const ToolRun plan = RunTool({"plan", "--json", "--db", db, "0012"});
    EXPECT_EQ(plan.exitStatus, 1);
    EXPECT_EQ(plan.Json()["completed"], false);
    const ToolRun refused = RunTool({"delete", "--json", "--db", db, "0012"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.Json(), (nlohmann::json{{"format", 2}, {"error", plan.Json()["failure"]}}));
    EXPECT_EQ(refused.ErrLines().back(), plan.Json()["failure"]);
    EXPECT_EQ(Snapshot(folder.root()), before);

    std::filesystem::remove(folder.data() / "dets.dir");
    const ToolRun list = RunTool({"list", "--json", "--db", db});
    EXPECT_EQ(list.exitStatus, 1);
    EXPECT_EQ(list.ErrLines().back(), "File not found.");
    EXPECT_EQ(list.Json(), (nlohmann::json{{"format", 2}, {"error", "File not found."}}));

    const ToolRun sample = RunTool({"make-sample", folder.root().string()});
    EXPECT_EQ(sample.exitStatus, 1);
    EXPECT_FALSE(sample.err.empty());
    EXPECT_EQ(sample.out, "");

    // The quiet commands say only what failed; a quiet success says nothing at all.
    ScratchFolder other;
    OneSection(other);
    const std::string otherDb = other.data().string();
    for (const std::vector<std::string>& quiet :
         {std::vector<std::string>{"check", "-q"}, {"plan", "-q", "AB01"}, {"delete", "-q", "AB01"}, {"restore", "-q"}}) {
        std::vector<std::string> arguments = quiet;
        arguments.insert(arguments.end(), {"--db", otherDb});
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.exitStatus, 0) << quiet[0] << run.err;
        EXPECT_EQ(run.out + run.err, "") << quiet[0];
    }
}

}  // namespace
}  // namespace vardeck::test
