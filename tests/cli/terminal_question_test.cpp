// `delete` at a terminal: the plan's summary and a question first; a run the
// plan predicts to stop half-way is refused before anything changes.

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "run_tool.h"
#include "support/bytes.h"
#include "support/program_output.h"

namespace vardeck::test {
namespace {

// Whoever typed the command is asked whenever stdin is a terminal, on that
// terminal, wherever stderr goes; declining is a choice, not a failure.
TEST(DeleteAtATerminal, AsksAfterThePlansSummary) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string typed;
        Terminal terminal;
        bool asked;
        bool deletes;
    };
    const Case cases[] = {
        {"yes", {}, "y\n", {}, true, true},
        {"YES in capitals", {}, "YES\n", {}, true, true},
        {"no", {}, "n\n", {}, true, false},
        {"just Enter", {}, "\n", {}, true, false},
        {"stderr sent to a file, yes", {}, "y\n", {.errorsToFile = true}, true, true},
        {"stderr sent to a file, no", {}, "n\n", {.errorsToFile = true}, true, false},
        {"--yes", {"--yes"}, "", {}, false, true},
        {"-y", {"-y"}, "", {}, false, true},
        {"stdin not a terminal", {}, "", {.inputFromNothing = true}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        OneSection(folder);
        const TreeSnapshot before = Snapshot(folder.root());
        std::vector<std::string> arguments{"delete", "--db", folder.data().string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("0012");

        const ToolRun run = RunToolOnTerminal(arguments, c.typed, c.terminal);
        EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
        const bool asked = run.out.find("Delete 1 unit? [y/N]") != std::string::npos;
        EXPECT_EQ(asked, c.asked) << run.out;
        EXPECT_EQ(run.out.find("Deleting 1 unit from ") != std::string::npos, c.asked) << run.out;
        EXPECT_EQ(run.out.find("remove the emptied sections (1): 0001") != std::string::npos, c.asked) << run.out;
        EXPECT_EQ(run.out.find("Deleted 1 unit,") != std::string::npos, c.deletes) << run.out;
        EXPECT_EQ(Snapshot(folder.root()) != before, c.deletes);
        // The question and the plan never go to the file stderr was sent to.
        EXPECT_EQ(run.err.find("[y/N]"), std::string::npos) << run.err;
        if (!c.deletes) {
            EXPECT_NE(run.out.find("Nothing deleted."), std::string::npos) << run.out;
            if (c.terminal.errorsToFile) {
                EXPECT_EQ(LinesOf(run.err).back(), "Nothing deleted.") << run.err;
            }
        }
    }
}

TEST(DeleteAtATerminal, ARunPredictedToStopHalfWayIsRefusedUnlessForced) {
    ScratchFolder folder;
    OneSection(folder);
    std::filesystem::remove(folder.divr());
    const TreeSnapshot before = Snapshot(folder.root());
    const std::string data = folder.data().string();

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"delete", "--db", data, "0012"}, {"delete", "--yes", "--db", data, "0012"}}) {
        const ToolRun refused = RunToolOnTerminal(arguments, "y\n");
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_EQ(refused.out.find("[y/N]"), std::string::npos) << refused.out;
        EXPECT_NE(refused.out.find("Nothing was changed: the run would stop half-way"), std::string::npos)
            << refused.out;
        EXPECT_NE(refused.out.find("../divr"), std::string::npos) << refused.out;
        EXPECT_EQ(Snapshot(folder.root()), before);
    }

    // Forced, it is still asked, and says how to undo what it did when it stops.
    const ToolRun forced = RunToolOnTerminal({"delete", "--force", "--db", data, "0012"}, "y\n");
    EXPECT_EQ(forced.exitStatus, 1);
    EXPECT_NE(forced.out.find("and then stop half-way, with: "), std::string::npos) << forced.out;
    EXPECT_NE(forced.out.find("Delete 1 unit? [y/N]"), std::string::npos) << forced.out;
    EXPECT_NE(forced.out.find("To undo what it changed: vardeck-delete-cli restore --db " + data + "\r\n"),
              std::string::npos)
        << forced.out;
    EXPECT_NE(Snapshot(folder.root()), before);
}

}  // namespace
}  // namespace vardeck::test
