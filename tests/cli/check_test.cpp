// `check` on the command line: its exit status, its lines and its JSON. What
// the check finds is tested on the library, in tests/inspect.

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "run_tool.h"
#include "sample/sample_database.h"
#include "support/bytes.h"
#include "support/consistent_database.h"

namespace vardeck::test {
namespace {

TEST(Check, SaysSoAndExitsZeroOnACleanDatabase) {
    ScratchFolder sample;
    // Emptied first so that the check reads nothing but the sample's own files.
    std::filesystem::remove_all(sample.data());
    WriteSampleDatabase(sample.root(), SampleOptions{60, 11, false});
    const ToolRun run = RunTool({"check", "--db", sample.data().string()});
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.out, "No problems found.\n");
}

TEST(Check, PrintsAProblemALineThenTheCountAndExitsOne) {
    ScratchFolder folder;
    WriteConsistentDatabase(folder);
    // The literal is split because a \x escape swallows every hex digit after it. In two pieces it
    // gives the four bytes '0', 0x01, '9', '9', which the report shows as 0\x0199.
    WriteBytes(folder.data() / "det00001.dta", Text("0\x01" "99"));
    // Only 0008 is reported below, so this relies on the consistent database having a section 7
    // and no section 8.
    WriteBytes(folder.data() / "cfg00003.dta", NumberListFile({7, 8}));
    const ToolRun run = RunTool({"check", "--db", folder.data().string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out,
              "det00001.dta: detector 0001 belongs to unit 0\\x0199, which units.dir does not list\n"
              "cfg00003.dta: names sections that do not exist: 0008\n"
              "2 problems found.\n");

    const ToolRun json = RunTool({"check", "--json", "--db", folder.data().string()});
    EXPECT_EQ(json.exitStatus, 1);
    EXPECT_EQ(json.Json()["database"], folder.data().string());
    // In the raw string the JSON parser turns \\x into \x, so this text equals the one in the
    // plain output above.
    EXPECT_EQ(json.Json()["problems"], nlohmann::json::parse(R"([
        {"kind": "orphan-detector", "where": "det00001.dta", "canStopRun": false,
         "text": "detector 0001 belongs to unit 0\\x0199, which units.dir does not list"},
        {"kind": "unknown-section", "where": "cfg00003.dta", "canStopRun": false,
         "text": "names sections that do not exist: 0008"}])"));
}

// Five units go in and four come out: 0099, the one paired with "0000", is left out. A001 and a001
// differ only in case and must both be listed.
TEST(List, UnitsInServiceInTheWindowsOrder) {
    ScratchFolder folder;
    // The length 4 is given for the last code because a bare literal would end at its first zero
    // byte and leave just "12".
    DatabaseBuilder(folder.data())
        .units({{"b002", "0001"}, {"A001", "0001"}, {"0099", "0000"}, {"a001", "0001"}, {std::string("12\0\0", 4), "0001"}})
        .structs({})
        .dets({})
        .links({});
    // No --db here: the data folder is handed to RunTool as its second argument instead.
    const ToolRun text = RunTool({"list"}, folder.data());
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_EQ(text.out, "12\\x00\\x00\nA001\na001\nb002\n");
    EXPECT_EQ(RunTool({"list", "--json"}, folder.data()).Json()["units"],
              nlohmann::json::array({"12\\x00\\x00", "A001", "a001", "b002"}));

    // A code with bytes that cannot be typed is passed back as list shows it.
    const ToolRun plan = RunTool({"plan", "--json", "12\\x00\\x00"}, folder.data());
    // The argument is the ten typed characters 12\x00\x00, not four raw bytes, since a command
    // line argument cannot carry a zero byte.
    EXPECT_EQ(plan.exitStatus, 0) << plan.err;
    EXPECT_EQ(plan.Json()["units"], nlohmann::json::array({"12\\x00\\x00"}));
}

}  // namespace
}  // namespace vardeck::test
