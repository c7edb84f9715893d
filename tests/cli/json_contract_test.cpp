// What scripts parse: every --json document carries its format, names every
// folder and code as the plain output does (\xNN for bytes that are not
// printable ASCII), and stays JSON whatever bytes the names hold.

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "db/printable_text.h"
#include "run_tool.h"

namespace vardeck::test {
namespace {

bool PlainAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7f); });
}

TEST(JsonContract, HostileFolderAndUnitNames) {
    // Byte 0xE9 alone is no UTF-8; "café" is.
    for (const std::string& name : {std::string("caf\xE9"), std::string("caf\xC3\xA9")}) {
        SCOPED_TRACE(Printable(name));
        ScratchFolder scratch;
        const std::filesystem::path site = scratch.root() / name;
        const std::string data = (site / "data").string();
        const std::string oddCode = "A\xE9" "01";
        DatabaseBuilder(site / "data")
            .units({{"0012", "0001"}, {oddCode, "0001"}})
            .structs({"0012", oddCode})
            .dets({12})
            .detector(12, "0012")
            .links({});
        std::filesystem::create_directories(site / "divr");

        struct Step {
            std::vector<std::string> arguments;  // before "--db DATA"
            int exitStatus;
            const char* listField;                // a list of names to find `expected` in
            std::string expected;
        };
        const Step steps[] = {
            {{"list", "--json"}, 0, "units", "A\\xE901"},
            {{"check", "--json"}, 0, "problems", ""},
            {{"plan", "--json", "A\\xE901"}, 0, "units", "A\\xE901"},
            {{"delete", "--json", "A\\xE901"}, 0, "units", "A\\xE901"},
            {{"history", "--json"}, 0, "", ""},
            {{"restore", "--json"}, 0, "", ""},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.arguments[0]);
            std::vector<std::string> arguments = step.arguments;
            arguments.insert(arguments.end(), {"--db", data});
            const ToolRun run = RunTool(arguments);
            EXPECT_EQ(run.exitStatus, step.exitStatus) << run.err;
            EXPECT_TRUE(PlainAscii(run.out)) << run.out;
            const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
            ASSERT_FALSE(document.is_discarded()) << run.out;
            EXPECT_EQ(document["format"], 1);
            EXPECT_EQ(document["database"], Printable(data));
            if (!step.expected.empty()) {
                const auto names = document[step.listField].get<std::vector<std::string>>();
                EXPECT_NE(std::find(names.begin(), names.end(), step.expected), names.end()) << run.out;
            }
        }
        const nlohmann::json runs = RunTool({"history", "--json", "--db", data}).Json()["runs"];
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back()["units"], nlohmann::json::array({"A\\xE901"}));
        // The plain plan names the folder the same way.
        const ToolRun plan = RunTool({"plan", "--db", data, "0012"});
        EXPECT_TRUE(plan.out.starts_with("Deleting 1 unit from " + Printable(data) + " would:\n")) << plan.out;
    }
}

TEST(JsonContract, DeleteAndRestoreDocuments) {
    ScratchFolder folder;
    DatabaseBuilder(folder.data())
        .units({{"0012", "0001"}, {"AB01", "0001"}})
        .structs({"0012", "AB01"})
        .dets({12})
        .detector(12, "0012")
        .links({3})
        .link(3, "0012")
        .section("0001", {"0012"})
        .numberList("scp00001.val", {100});
    std::filesystem::create_directories(folder.divr());
    const std::string data = folder.data().string(), backup = (folder.data() / "restore").string();

    const ToolRun nothing = RunTool({"restore", "--json", "--db", data});
    EXPECT_EQ(nothing.exitStatus, 0) << nothing.err;
    EXPECT_EQ(nothing.Json(), (nlohmann::json{{"format", 1}, {"database", data}, {"backup", backup},
                                              {"backupFound", false}, {"before", nullptr}, {"restored", 0}}));

    const ToolRun deleted = RunTool({"delete", "--json", "--db", data, "0012"});
    EXPECT_EQ(deleted.exitStatus, 0) << deleted.err;
    EXPECT_EQ(deleted.Json(), (nlohmann::json{{"format", 1},
                                              {"database", data},
                                              {"backup", backup},
                                              {"units", {"0012"}},
                                              {"detectors", {"0012"}},
                                              {"links", {"0003"}},
                                              {"sections", {{"touched", {"0001"}}, {"removed", {"0001"}}}},
                                              {"completed", true},
                                              {"failure", nullptr}}));

    const ToolRun before = RunTool({"restore", "--json", "--before", "1", "--db", data});
    EXPECT_EQ(before.exitStatus, 0) << before.err;
    EXPECT_EQ(before.Json()["before"], 1);
    EXPECT_EQ(before.Json()["backupFound"], true);
    EXPECT_GT(before.Json()["restored"].get<int>(), 0);

    // A forced run that stops half-way still tells what it was doing, and why it stopped.
    std::filesystem::remove_all(folder.divr());
    const ToolRun stopped = RunTool({"delete", "--json", "--force", "--db", data, "0012"});
    EXPECT_EQ(stopped.exitStatus, 1);
    EXPECT_EQ(stopped.Json()["completed"], false);
    EXPECT_EQ(stopped.Json()["failure"], stopped.ErrLines().back());
}

}  // namespace
}  // namespace vardeck::test
