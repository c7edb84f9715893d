// What scripts rely on: exit statuses, stdout and stderr of delete, restore
// and the usage errors, on small fixtures written byte by byte.

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "run_tool.h"
#include "support/bytes.h"

namespace vardeck::test {
namespace {

// Units 0012 (owning detector 12 and link 3), AB01 and x000 in service, 0099
// out of service; section 0001 holds 0012 and AB01 with one value each.
void SmallDatabase(const ScratchFolder& folder) {
    DatabaseBuilder(folder.data())
        .units({{"0012", "0001"}, {"AB01", "0001"}, {"0099", "0000"}, {"x000", "1111"}})
        .structs({"0012", "AB01", "0099", "x000"})
        .dets({12, 13})
        .detector(12, "0012")
        .detector(13, "AB01")
        .links({3})
        .link(3, "0012")
        .section("0001", {"0012", "AB01"})
        .numberList("scp00001.val", {100, 200})
        .file("units/int00012.unt", Text("unit"));
    std::filesystem::create_directories(folder.divr());
}

TEST(DeleteContract, ExitStatusesAndStreams) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;  // after "--db DATA"
        int exitStatus;
        std::vector<std::string> stderrLines;  // empty: not compared
        bool changes;
    };
    const Case cases[] = {
        {"a unit in service", {"0012"}, 0, {}, true},
        {"other letter case, given twice", {"ab01", "AB01"}, 0, {}, true},
        {"part of a code", {"12"}, 2, {"No unit in service has the code 12"}, false},
        {"a unit out of service", {"0012", "0099"}, 2, {"No unit in service has the code 0099"}, false},
        {"no code", {}, 2, {}, false},
        {"an unknown option", {"--frobnicate", "0012"}, 2, {}, false},
        {"not asked when stdin is no terminal, nor with --yes", {"--yes", "0012"}, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        SmallDatabase(folder);
        const TreeSnapshot before = Snapshot(folder.root());
        std::vector<std::string> arguments{"delete", "--db", folder.data().string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        if (!c.stderrLines.empty()) {
            EXPECT_EQ(run.ErrLines(), c.stderrLines);
        }
        EXPECT_EQ(Snapshot(folder.root()) != before, c.changes);
        if (c.exitStatus == 0) {
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
            EXPECT_TRUE(run.out.starts_with("Deleted 1 unit,")) << run.out;
        } else {
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST(DeleteContract, TheDatabaseFolderDefaultsToTheWorkingFolder) {
    ScratchFolder folder;
    SmallDatabase(folder);
    const ToolRun run = RunTool({"delete", "0012"}, folder.data());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.data() / "det00012.dta"));
    EXPECT_TRUE(std::filesystem::exists(folder.data() / "restore" / "det00012.dta"));

    const ToolRun elsewhere = RunTool({"delete", "0012"}, folder.root());
    EXPECT_EQ(elsewhere.exitStatus, 2);
    EXPECT_EQ(elsewhere.ErrLines(), (std::vector<std::string>{
                                        "There is no units.dir in " + folder.root().string() + ".", "Database not found!"}));
}

// A failure ends the command with its text as the last stderr line, a full
// stop added only after a character that sorts after it; plain messages come
// first, one line each, verbatim. A plan ends the same way where the delete
// would end before changing anything.
TEST(DeleteContract, FailuresAndMessagesOnStderr) {
    struct Case {
        const char* name;
        void (*breakIt)(const ScratchFolder&);
        std::vector<std::string> stderrLines;
        bool failsLoading = true;
    };
    const Case cases[] = {
        {"units.dir shorter than its count", [](const ScratchFolder& f) { WriteBytes(f.data() / "units.dir", CountedFile(16, Text("0012"))); },
         {"Units.dir."}},
        {"dets.dir missing", [](const ScratchFolder& f) { std::filesystem::remove(f.data() / "dets.dir"); },
         {"File not found."}},
        {"a member value list shorter than the member list: no full stop after ')'",
         [](const ScratchFolder& f) { WriteBytes(f.data() / "scp00001.val", NumberListFile({100})); },
         {"List index out of bounds (1)"},
         false},
        {"a data file that cannot be read: a message, then the failure",
         [](const ScratchFolder& f) {
             WriteBytes(f.data() / "det00013.dta", Text("AB"));
             WriteBytes(f.data() / "struct.dir", CountedFile(-8, {}));
         },
         {"Read beyond end of file", "Struct.dir."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        SmallDatabase(folder);
        c.breakIt(folder);
        const std::string data = folder.data().string();
        const TreeSnapshot before = Snapshot(folder.root());
        const ToolRun plan = RunTool({"plan", "--db", data, "AB01"});
        const ToolRun run = RunTool({"delete", "--db", data, "AB01"});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(plan.exitStatus, 1);
        EXPECT_EQ(Snapshot(folder.root()), before);
        if (c.failsLoading) {
            EXPECT_EQ(run.ErrLines(), c.stderrLines);
            EXPECT_EQ(plan.ErrLines(), c.stderrLines);
            continue;
        }
        // Predicted to stop half-way: refused, unless forced; then the line
        // before the failure says how to undo what it changed.
        ASSERT_FALSE(run.ErrLines().empty());
        EXPECT_EQ(run.ErrLines().back(), c.stderrLines.back()) << run.err;
        EXPECT_NE(run.err.find("Nothing was changed"), std::string::npos) << run.err;
        const ToolRun forced = RunTool({"delete", "--force", "--db", data, "AB01"});
        EXPECT_EQ(forced.exitStatus, 1);
        std::vector<std::string> lines = c.stderrLines;
        lines.insert(lines.end() - 1, "To undo what it changed: vardeck-delete-cli restore --db " + data);
        EXPECT_EQ(forced.ErrLines(), lines);
        EXPECT_NE(Snapshot(folder.root()), before);
    }
}

TEST(DeleteContract, ALockedFileTheRunDoesNotNeedIsAMessageAndTheRunGoesOn) {
    ScratchFolder folder;
    SmallDatabase(folder);
    const HeldLock lock(folder.data() / "det00013.dta");
    const ToolRun run = RunTool({"delete", "--db", folder.data().string(), "0012"});
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_EQ(run.ErrLines().size(), 1u);
    EXPECT_TRUE(run.ErrLines()[0].starts_with("Cannot open file det00013.dta")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.data() / "det00012.dta"));
}

// A file the run would copy, held by another program: plan names it as the
// stop either way. delete refuses a run whose clean-up would meet it; a file
// it only deletes its prediction does not open, and the run stops at its
// backup, before any change, the database as it was.
TEST(DeleteContract, ALockedFileTheRunCopiesStopsItBeforeAnyChange) {
    const struct {
        const char* file;
        bool refused;
    } cases[] = {{"units/int00012.unt", false}, {"scp00001.val", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchFolder folder;
        SmallDatabase(folder);
        const std::string data = folder.data().string();
        const TreeSnapshot before = Snapshot(folder.root());
        const HeldLock lock(folder.data() / c.file);
        const std::string failure = "Cannot back up " + std::string(c.file) + ".";
        const ToolRun plan = RunTool({"plan", "--json", "--db", data, "0012"});
        EXPECT_EQ(plan.exitStatus, 1);
        EXPECT_EQ(plan.Json()["failure"], failure);

        const ToolRun run = RunTool({"delete", "--db", data, "0012"});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(run.ErrLines().empty());
        EXPECT_EQ(run.ErrLines().back(), failure);
        EXPECT_EQ(run.err.find("Nothing was changed") != std::string::npos, c.refused) << run.err;
        TreeSnapshot after = Snapshot(folder.root());
        if (!c.refused) std::erase_if(after, [](const auto& file) { return file.first.starts_with("data/restore/"); });
        EXPECT_EQ(after, before);
    }
}

TEST(RestoreContract, ExitStatusesAndStreams) {
    ScratchFolder folder;
    SmallDatabase(folder);
    ASSERT_EQ(RunTool({"delete", "--db", folder.data().string(), "0012"}).exitStatus, 0);
    // A broken directory file does not stop a restore: it is not loaded.
    WriteBytes(folder.data() / "units.dir", Text("xx"));
    {
        const HeldLock lock(folder.data() / "scf00001.cfg");
        const ToolRun locked = RunTool({"restore", "--db", folder.data().string()});
        EXPECT_EQ(locked.exitStatus, 1);
        ASSERT_FALSE(locked.ErrLines().empty());
        EXPECT_NE(locked.ErrLines().back().find("scf00001.cfg"), std::string::npos) << locked.err;
    }
    // Nor does a units.dir that is gone: the backup is what a restore needs.
    std::filesystem::remove(folder.data() / "units.dir");
    const ToolRun restored = RunTool({"restore", "--db", folder.data().string()});
    EXPECT_EQ(restored.exitStatus, 0) << restored.err;
    EXPECT_EQ(restored.err, "");
    EXPECT_EQ(restored.out, "Restored the database folder from " + (folder.data() / "restore").string() +
                                ": 9 files copied back.\n");
    EXPECT_TRUE(std::filesystem::exists(folder.data() / "det00012.dta"));
    EXPECT_EQ(ReadBytes(folder.data() / "units.dir").size(), 4u + 4 * 8);

    ScratchFolder empty;
    const ToolRun nothing = RunTool({"restore", "--db", empty.data().string()});
    EXPECT_EQ(nothing.exitStatus, 0);
    EXPECT_EQ(nothing.out, "Nothing to restore: there is no backup folder " + (empty.data() / "restore").string() + ".\n");
    EXPECT_EQ(Snapshot(empty.root()), TreeSnapshot{});

    const ToolRun notFound = RunTool({"restore", "--db", (empty.root() / "elsewhere").string()});
    EXPECT_EQ(notFound.exitStatus, 2);
    EXPECT_EQ(notFound.ErrLines(), (std::vector<std::string>{"There is no folder " + (empty.root() / "elsewhere").string() + ".",
                                                            "Database not found!"}));
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
    const ToolRun version = RunTool({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_TRUE(version.out.starts_with("vardeck-delete-cli ")) << version.out;
    for (const char* command : {"list", "plan", "check", "delete", "restore", "make-sample"}) {
        const ToolRun help = RunTool({command, "--help"});
        EXPECT_EQ(help.exitStatus, 0) << command;
        EXPECT_NE(help.out.find("--"), std::string::npos) << command;
    }
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{}, {"frobnicate"}, {"plan"}, {"make-sample"}, {"list", "--units", "3"}}) {
        const ToolRun run = RunTool(wrong);
        EXPECT_EQ(run.exitStatus, 2) << (wrong.empty() ? "" : wrong[0]);
        EXPECT_FALSE(run.err.empty());
    }
}

}  // namespace
}  // namespace vardeck::test
