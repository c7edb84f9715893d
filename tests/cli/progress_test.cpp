// Progress on stderr as people at a terminal expect it, and the plan's text
// at the terminal's width.

#include <gtest/gtest.h>

#include "cli/progress_text.h"
#include "cli_fixture.h"
#include "run_tool.h"
#include "sample/sample_database.h"

namespace vardeck::test {
namespace {

using std::chrono::seconds;

// Checks what a user sees while the tool works, first as bare text and then as real output. The
// first test calls the text functions with made-up counts and times. The other two write a sample
// database and run the tool on a terminal of a given type and width, looking for stage names,
// redraw sequences and line lengths.
TEST(ProgressText, CountsPercentAndTimeLeft) {
    struct Case {
        const char* stage;
        std::size_t done, total;
        std::chrono::steady_clock::duration elapsed;
        const char* text;
    };
    // The time left follows from the rate so far: 1000 of 4000 in 10 s is 100 a second, so the
    // other 3000 take 30 s. At 100 of 4000 it is 10 a second, so 3900 take 390 s, shown as 7 min,
    // and 2.5% is cut to 2%. A total of zero leaves the stage name alone, a finished stage shows
    // no time, and a byte that is not valid text is written as an escape.
    const Case cases[] = {
        {"Loading the database", 0, 0, seconds(5), "Loading the database"},
        {"Deleting", 0, 7129, seconds(0), "Deleting 0/7129 units, detectors and links (0%)"},
        {"Deleting", 1000, 4000, seconds(1), "Deleting 1000/4000 units, detectors and links (25%)"},  // too early to guess
        {"Deleting", 1000, 4000, seconds(10), "Deleting 1000/4000 units, detectors and links (25%, about 30 s left)"},
        {"Deleting", 100, 4000, seconds(10), "Deleting 100/4000 units, detectors and links (2%, about 7 min left)"},
        {"Deleting", 4000, 4000, seconds(10), "Deleting 4000/4000 units, detectors and links (100%)"},
        {"Backing up", 3, 12, seconds(0), "Backing up 3/12 units, detectors, links and sections (25%)"},
        {"caf\xE9", 1, 2, seconds(0), "caf\\xE9 1/2 (50%)"},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::ProgressText(c.stage, c.done, c.total, c.elapsed), c.text);
    // Without a running count only the total is named, and a total of zero again leaves just the
    // stage.
    EXPECT_EQ(cli::StageText("Deleting", 4000), "Deleting 4000 units, detectors and links");
    EXPECT_EQ(cli::StageText("Saving the backup to disk", 0), "Saving the backup to disk");
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ProgressOnATerminal, StagesLoadAndFlushNamedAndPlainWhereTheTerminalCannotRedraw) {
    struct Case {
        const char* term;  // "" for none
        bool redrawn;
    };
    for (const Case& c : {Case{"xterm", true}, Case{"dumb", false}, Case{"", false}}) {
        SCOPED_TRACE(c.term);
        ScratchFolder folder;
        std::filesystem::remove_all(folder.data());
        WriteSampleDatabase(folder.root(), SampleOptions{40, 5, false});
        const std::string data = folder.data().string();
        const std::vector<std::string> units = ListedUnits(folder.data());
        const Terminal terminal{c.term, 80};

        const ToolRun plan = RunToolOnTerminal({"plan", "--db", data, units[0], units[1]}, "", terminal);
        EXPECT_EQ(plan.exitStatus, 0) << plan.out;
        EXPECT_TRUE(Has(plan.out, "Loading the database")) << plan.out;
        EXPECT_TRUE(Has(plan.out, "Working out the backup")) << plan.out;
        // Plan copies nothing, so the stages that write the backup must not show up in its output.
        EXPECT_FALSE(Has(plan.out, "Backing up")) << plan.out;
        EXPECT_FALSE(Has(plan.out, "Saving the backup")) << plan.out;

        // Takes the same two units as the plan above, which works only because plan left them in
        // place.
        const ToolRun run = RunToolOnTerminal({"delete", "--yes", "--db", data, units[0], units[1]}, "", terminal);
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        EXPECT_TRUE(Has(run.out, "Loading the database")) << run.out;
        EXPECT_TRUE(Has(run.out, "Backing up")) << run.out;
        EXPECT_TRUE(Has(run.out, " units, detectors, links and sections")) << run.out;
        EXPECT_TRUE(Has(run.out, "Saving the backup to disk")) << run.out;
        for (const ToolRun* tool : {&plan, &run}) {
            // ESC [ K erases to the end of the line, which a redrawn line needs to remove
            // leftovers of a longer one. Other terminals must get neither that sequence nor a
            // percentage.
            EXPECT_EQ(Has(tool->out, "\033[K"), c.redrawn) << tool->out;
            EXPECT_EQ(Has(tool->out, "(100%)"), c.redrawn) << tool->out;
        }
    }
}

// Counts bytes and skips carriage returns, which a terminal adds before each newline. The last
// maximum covers text that does not end in a newline.
std::size_t LongestLine(const std::string& text) {
    std::size_t longest = 0, length = 0;
    for (char c : text) {
        if (c == '\n') {
            longest = std::max(longest, length);
            length = 0;
        } else if (c != '\r') {
            ++length;
        }
    }
    return std::max(longest, length);
}

TEST(PlanText, WrappedAtTheTerminalsWidthElseAtAFixedOne) {
    ScratchFolder folder;
    std::filesystem::remove_all(folder.data());
    WriteSampleDatabase(folder.root(), SampleOptions{60, 7, false});
    const std::vector<std::string> units = ListedUnits(folder.data());
    std::vector<std::string> arguments{"plan", "--files", "--db", folder.data().string()};
    // Twenty codes with --files give the plan enough names to fill whole lines.
    arguments.insert(arguments.end(), units.begin(), units.begin() + 20);

    const ToolRun piped = RunTool(arguments);
    EXPECT_EQ(piped.exitStatus, 0) << piped.err;
    EXPECT_LE(LongestLine(piped.out), 100u);
    // The upper bound alone would also pass for text wrapped far too narrowly, so some line must
    // come near the width.
    EXPECT_GT(LongestLine(piped.out), 75u);
    for (unsigned short columns : {72, 132}) {
        // TERM dumb: no progress line among the plan's.
        const ToolRun shown = RunToolOnTerminal(arguments, "", Terminal{"dumb", columns});
        EXPECT_EQ(shown.exitStatus, 0);
        EXPECT_LE(LongestLine(shown.out), columns) << shown.out;
        // At 72 columns some line must be longer than 54, and at 132 longer than 99, which the
        // fixed width for piped output could hardly meet at both ends.
        EXPECT_GT(LongestLine(shown.out), columns * 3u / 4) << shown.out;
    }
}

}  // namespace
}  // namespace vardeck::test
