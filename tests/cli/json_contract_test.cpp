// What scripts parse: every --json document carries its format, names every
// folder and code as the plain output does (\xNN for bytes that are not
// printable ASCII), and stays JSON whatever bytes the names hold.

#include <functional>
#include <map>
#include <regex>
#include <set>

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
            EXPECT_EQ(document["format"], 2);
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

// Unit 0012 owns detector 12 and link 3 and is the only member of section
// 0001, so deleting it empties the section; AB01 stays in service.
void OneSectionWithALink(const ScratchFolder& folder) {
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
}

TEST(JsonContract, DeleteAndRestoreDocuments) {
    ScratchFolder folder;
    OneSectionWithALink(folder);
    const std::string data = folder.data().string(), backup = (folder.data() / "restore").string();

    const ToolRun nothing = RunTool({"restore", "--json", "--db", data});
    EXPECT_EQ(nothing.exitStatus, 0) << nothing.err;
    EXPECT_EQ(nothing.Json(), (nlohmann::json{{"format", 2}, {"database", data}, {"backup", backup},
                                              {"backupFound", false}, {"before", nullptr}, {"restored", 0}}));

    const ToolRun deleted = RunTool({"delete", "--json", "--db", data, "0012"});
    EXPECT_EQ(deleted.exitStatus, 0) << deleted.err;
    EXPECT_EQ(deleted.Json(), (nlohmann::json{{"format", 2},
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

namespace vardeck::test {
namespace {

// The JSON type of a value, null apart.
std::string TypeOf(const nlohmann::json& value) {
    if (value.is_boolean()) return "boolean";
    if (value.is_number()) return "number";
    if (value.is_string()) return "string";
    if (value.is_array()) return value.empty() ? "array" : "array of " + TypeOf(value.front());
    if (value.is_object()) return "object";
    return "null";
}

// Every field of the documents and of the objects they list, by name: each
// name has one type wherever it appears, and a name is written one way.
TEST(JsonContract, OneNameOneTypeInEveryCommand) {
    ScratchFolder folder;
    OneSectionWithALink(folder);
    const std::string data = folder.data().string();

    std::vector<std::pair<std::string, nlohmann::json>> documents;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"list"}, {"check"}, {"plan", "0012"}, {"delete", "0012"}, {"history"},
          {"history", "show", "1"}, {"restore", "--before", "1"}, {"restore"}, {"list", "--frob"}, {"plan", "ZZZZ"}}) {
        std::vector<std::string> line = arguments;
        line.insert(line.end(), {"--json", "--db", data});
        const ToolRun run = RunTool(line);
        documents.emplace_back(arguments[0] + (arguments.size() > 1 ? " " + arguments[1] : ""), run.Json());
    }
    std::map<std::string, std::map<std::string, std::string>> typesByName;  // name -> type -> where
    const std::function<void(const std::string&, const nlohmann::json&)> visit = [&](const std::string& where,
                                                                                      const nlohmann::json& object) {
        for (const auto& [name, value] : object.items()) {
            EXPECT_TRUE(std::regex_match(name, std::regex("[a-z][A-Za-z]*"))) << where << ": " << name;
            if (!value.is_null()) typesByName[name].emplace(TypeOf(value), where);
            if (value.is_object()) visit(where + "." + name, value);
            if (value.is_array() && !value.empty() && value.front().is_object()) visit(where + "." + name + "[]", value.front());
        }
    };
    for (const auto& [command, document] : documents) {
        SCOPED_TRACE(command);
        EXPECT_EQ(document["format"], 2);
        EXPECT_TRUE(document.contains("database") || document.contains("error")) << document;
        visit(command, document);
    }
    for (const auto& [name, types] : typesByName) {
        // An empty list has no type of item to compare.
        std::set<std::string> kinds;
        for (const auto& [type, where] : types)
            if (type != "array") kinds.insert(type);
        std::string seen;
        for (const auto& [type, where] : types) seen += " " + type + " (" + where + ")";
        EXPECT_LE(kinds.size(), 1u) << name << ":" << seen;
    }
    // What a failure is, wherever it is: a string or null.
    for (const auto& [type, where] : typesByName["failure"]) EXPECT_EQ(type, "string") << where;
    EXPECT_TRUE(documents[2].second["failure"].is_null());
    EXPECT_EQ(documents[2].second["completed"], true);
    EXPECT_EQ(documents[3].second["completed"], true);
    EXPECT_TRUE(documents[4].second["runs"][0]["failure"].is_null());
    EXPECT_EQ(documents[8].second, (nlohmann::json{{"format", 2}, {"error", "unknown option '--frob'"}}));
    EXPECT_EQ(documents[9].second, (nlohmann::json{{"format", 2}, {"error", "No unit in service has the code ZZZZ"}}));
}

}  // namespace
}  // namespace vardeck::test
