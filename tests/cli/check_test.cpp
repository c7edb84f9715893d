// `check` on a clean database and on one with each kind of problem.

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "bench/sample_database.h"
#include "cli_fixture.h"
#include "run_tool.h"
#include "support/bytes.h"

namespace vardeck::test {
namespace {

// Two units with a detector and a link each, a section of both with a value
// file, a configuration list naming the section, a history record of that
// configuration with its time-of-day slot, and a route naming the section.
void ConsistentDatabase(const ScratchFolder& folder) {
    DatabaseBuilder(folder.data())
        .units({{"0012", "0001"}, {"0013", "0001"}})
        .structs({"0012", "0013"})
        .dets({1, 2})
        .detector(1, "0012")
        .detector(2, "0013")
        .links({5})
        .link(5, "0013")
        .section("0007", {"0012", "0013"})
        .numberList("scp00007.val", {10, 20})
        .numberList("cfg00003.dta", {7})
        .history({{0x04, 0x03}})
        .todh(Bytes(672, 0x04))
        .route("div00001.rte", 7);
}

struct Found {
    int exitStatus;
    std::vector<nlohmann::json> problems;
};

Found Check(const ScratchFolder& folder) {
    const ToolRun run = RunTool({"check", "--json", "--db", folder.data().string()});
    return {run.exitStatus, run.Json()["problems"].get<std::vector<nlohmann::json>>()};
}

TEST(Check, ACleanDatabaseHasNoProblems) {
    ScratchFolder small;
    ConsistentDatabase(small);
    EXPECT_EQ(Check(small).exitStatus, 0);
    EXPECT_TRUE(Check(small).problems.empty());

    ScratchFolder sample;
    std::filesystem::remove_all(sample.data());
    WriteSampleDatabase(sample.root(), SampleOptions{60, 11, false});
    const ToolRun run = RunTool({"check", "--db", sample.data().string()});
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.out, "No problems found.\n");
}

TEST(Check, NamesEachKindOfProblem) {
    struct Case {
        const char* kind;
        std::string where;
        bool canStopRun;
        std::function<std::shared_ptr<void>(const ScratchFolder&)> breakIt;
    };
    auto file = [](const char* name, Bytes bytes) {
        return [=](const ScratchFolder& f) {
            WriteBytes(f.data() / name, bytes);
            return nullptr;
        };
    };
    const std::vector<Case> cases = {
        {"orphan-detector", "det00001.dta", false, file("det00001.dta", Text("0099"))},
        {"orphan-link", "link0005.dta", false, file("link0005.dta", Concat({Int32(5), Text("0099")}))},
        {"missing-data-file", "det00002.dta", false,
         [](const ScratchFolder& f) {
             std::filesystem::remove(f.data() / "det00002.dta");
             return nullptr;
         }},
        {"unreadable", "det00002.dta", false, file("det00002.dta", Text("00"))},
        {"missing-member-file", "scf02.cf.cfg", false, file("scf12.cfg", CodeListFile({"0012"}))},
        {"member-values-length", "scp00007.val", true, file("scp00007.val", NumberListFile({10}))},
        {"member-values-length", "scp00007.val", false, file("scp00007.val", NumberListFile({10, 20, 30}))},
        {"unwritable-value", "scp00007.val", true, file("scp00007.val", NumberListFile({10, -5}))},
        {"unreadable", "scp00007.val", true, file("scp00007.val", CountedFile(8, Int32(10)))},
        {"unknown-section", "cfg00003.dta", false, file("cfg00003.dta", NumberListFile({7, 8}))},
        {"bad-configuration-number", "cfgx.dta", true, file("cfgx.dta", NumberListFile({7}))},
        {"unknown-section", "../divr/div00001.rte", false,
         [](const ScratchFolder& f) {
             DatabaseBuilder(f.data()).route("div00001.rte", 8);
             return nullptr;
         }},
        {"unreadable", "../divr/div00002.rte", true,
         [](const ScratchFolder& f) {
             WriteBytes(f.divr() / "div00002.rte", Bytes(23, 0));
             return nullptr;
         }},
        {"missing-route-folder", "../divr", true,
         [](const ScratchFolder& f) {
             std::filesystem::remove_all(f.divr());
             return nullptr;
         }},
        {"time-of-day-table", "todh.tab", true, file("todh.tab", Bytes(671, 0x04))},
        {"case-twins", "det00002.dta", true, file("DET00002.DTA", Text("0013"))},
        {"case-twins", "../divr/div00001.rte", true,
         [](const ScratchFolder& f) {
             WriteBytes(f.divr() / "DIV00001.RTE", Concat({Bytes(20), Int32(7)}));
             return nullptr;
         }},
        {"case-twins", "restore/units/int00012.unt", true,
         [](const ScratchFolder& f) {
             WriteBytes(f.data() / "restore" / "units" / "int00012.unt", Text("unit"));
             WriteBytes(f.data() / "restore" / "units" / "INT00012.UNT", Text("UNIT"));
             return nullptr;
         }},
        {"unreadable", "struct.dir", false, file("struct.dir", CountedFile(16, Text("0012")))},
        {"unreadable", "hist.dir", true, file("hist.dir", CountedFile(-16, {}))},
        {"locked", "restore/dets.dir", true,
         [](const ScratchFolder& f) {
             WriteBytes(f.data() / "restore" / "dets.dir", NumberListFile({1}));
             return std::make_shared<HeldLock>(f.data() / "restore" / "dets.dir");
         }},
        {"locked", "units/int00012.unt", true,
         [](const ScratchFolder& f) {
             WriteBytes(f.data() / "units" / "int00012.unt", Text("unit"));
             return std::make_shared<HeldLock>(f.data() / "units" / "int00012.unt");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.where);
        ScratchFolder folder;
        ConsistentDatabase(folder);
        const auto held = c.breakIt(folder);
        const Found found = Check(folder);
        EXPECT_EQ(found.exitStatus, 1);
        ASSERT_EQ(found.problems.size(), 1u) << nlohmann::json(found.problems).dump(1);
        EXPECT_EQ(found.problems[0]["kind"], c.kind);
        EXPECT_EQ(found.problems[0]["where"], c.where);
        EXPECT_EQ(found.problems[0]["canStopRun"], c.canStopRun);
    }
}

TEST(Check, ChangesNothingAndReadsAsOneLineAProblem) {
    ScratchFolder folder;
    ConsistentDatabase(folder);
    WriteBytes(folder.data() / "det00001.dta", Text("0099"));
    WriteBytes(folder.data() / "cfg00003.dta", NumberListFile({7, 8}));
    const TreeSnapshot before = Snapshot(folder.root());
    const ToolRun run = RunTool({"check", "--db", folder.data().string()});
    EXPECT_EQ(Differences(before, Snapshot(folder.root())), std::vector<std::string>{});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out,
              "det00001.dta: detector 0001 belongs to unit 0099, which units.dir does not list\n"
              "cfg00003.dta: names sections that do not exist: 0008\n"
              "2 problems found.\n");
}

TEST(List, UnitsInServiceInTheWindowsOrder) {
    ScratchFolder folder;
    DatabaseBuilder(folder.data())
        .units({{"b002", "0001"}, {"A001", "0001"}, {"0099", "0000"}, {"a001", "0001"}, {std::string("12\0\0", 4), "0001"}})
        .structs({})
        .dets({})
        .links({});
    const ToolRun text = RunTool({"list"}, folder.data());
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_EQ(text.out, "12\\x00\\x00\nA001\na001\nb002\n");
    EXPECT_EQ(RunTool({"list", "--json"}, folder.data()).Json()["units"],
              nlohmann::json::array({"12\\x00\\x00", "A001", "a001", "b002"}));

    // A code with bytes that cannot be typed is passed back as list shows it.
    const ToolRun plan = RunTool({"plan", "--json", "12\\x00\\x00"}, folder.data());
    EXPECT_EQ(plan.exitStatus, 0) << plan.err;
    EXPECT_EQ(plan.Json()["units"], nlohmann::json::array({"12\\x00\\x00"}));
}

}  // namespace
}  // namespace vardeck::test
