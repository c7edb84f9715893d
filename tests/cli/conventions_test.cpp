// The command line as git and apt users expect it: --db on either side of the
// command, unknown commands named, `help`, and exit statuses a script can
// tell apart.

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "run_tool.h"

namespace vardeck::test {
namespace {

// Puts 0012 and AB01 in the same section with one value each and no detectors or links, so
// deleting either leaves the section a member. The route folder is made as well, because `check`
// reports a problem without it.
void TwoUnits(const ScratchFolder& folder) {
    DatabaseBuilder(folder.data())
        .units({{"0012", "0001"}, {"AB01", "0001"}})
        .structs({"0012", "AB01"})
        .dets({})
        .links({})
        .section("0001", {"0012", "AB01"})
        .numberList("scp00001.val", {100, 200});
    std::filesystem::create_directories(folder.divr());
}

TEST(Conventions, TheDatabaseFolderBeforeOrAfterTheCommand) {
    ScratchFolder folder, other;
    TwoUnits(folder);
    const std::string data = folder.data().string();
    // The last case gives --db twice: the first folder holds no database, so the listing can only
    // come from the second, which shows that the later value wins.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"list", "--db", data}, {"--db", data, "list"}, {"--db=" + data, "list"},
          {"--db", other.root().string(), "list", "--db", data}}) {
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, "0012\nAB01\n");
    }
    // Kept until after the loop, since it takes AB01 out of the listing each case expects. The
    // code is typed in lower case and still matches.
    const ToolRun deleted = RunTool({"--db", data, "delete", "ab01"});
    EXPECT_EQ(deleted.exitStatus, 0) << deleted.err;
    EXPECT_TRUE(std::filesystem::exists(folder.data() / "restore"));
}

TEST(Conventions, UnknownCommandsAndHelp) {
    // In the second case `x` is the value of --db, so `frobnicate` is the command and the `list`
    // after it does not rescue the line. The complaint is about the command, not about a folder
    // `x` without a database.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"frobnicate"}, {"--db", "x", "frobnicate", "list"}, {"help", "frobnicate"}}) {
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        // An assertion that ends the test, because the next lines index both entries.
        ASSERT_EQ(run.ErrLines().size(), 2u) << run.err;
        EXPECT_EQ(run.ErrLines()[0], "unknown command 'frobnicate'");
        EXPECT_NE(run.ErrLines()[1].find("list, plan, check, delete, restore, history, make-sample, help"),
                  std::string::npos)
            << run.err;
    }
    const ToolRun tool = RunTool({"help"});
    EXPECT_EQ(tool.exitStatus, 0);
    // Both spellings are compared with each other, so the help text can be reworded without
    // touching this test.
    EXPECT_EQ(tool.out, RunTool({"--help"}).out);
    for (const char* command : {"plan", "delete", "help"}) {
        const ToolRun help = RunTool({"help", command});
        EXPECT_EQ(help.exitStatus, 0) << command;
        EXPECT_EQ(help.out, RunTool({command, "--help"}).out) << command;
    }
}

TEST(Conventions, NoDatabaseNamesTheFolderAndCheckTellsItFromProblems) {
    ScratchFolder folder;
    TwoUnits(folder);
    const std::string data = folder.data().string();
    const std::string missing = (folder.root() / "elsewhere").string();
    EXPECT_EQ(RunTool({"check", "--db", data}).exitStatus, 0);
    std::filesystem::remove(folder.divr());
    EXPECT_EQ(RunTool({"check", "--db", data}).exitStatus, 1);
    // The route folder is still gone here, so status 2 also shows that a usage error wins over the
    // finding that gave 1 just above.
    EXPECT_EQ(RunTool({"check", "--db", data, "--frobnicate"}).exitStatus, 2);

    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string firstLine;
    };
    // `restore` and `history` ask only for the folder, the others for units.dir in it, hence two
    // wordings. The scratch root exists but keeps its database one level down, so it fails just as
    // an absent folder does.
    const Case cases[] = {
        {{"check", "--db", missing}, 2, "There is no units.dir in " + missing + "."},
        {{"check", "--db", folder.root().string()}, 2, "There is no units.dir in " + folder.root().string() + "."},
        {{"list", "--db", missing}, 2, "There is no units.dir in " + missing + "."},
        {{"plan", "--db", missing, "0012"}, 2, "There is no units.dir in " + missing + "."},
        {{"restore", "--db", missing}, 2, "There is no folder " + missing + "."},
        {{"history", "--db", missing}, 2, "There is no folder " + missing + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        EXPECT_EQ(run.out, "");
        // Comparing the whole list fixes the order and rules out extra lines.
        EXPECT_EQ(run.ErrLines(), (std::vector<std::string>{c.firstLine, "Database not found!"}));
    }
}

}  // namespace
}  // namespace vardeck::test
