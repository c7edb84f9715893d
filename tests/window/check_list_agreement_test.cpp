// The window's check list and the command-line tool's CODE arguments follow
// one set of rules: the same units in the same order, the same codes ticked.
#include <gtest/gtest.h>

#include <optional>

#include "cli/code_arguments.h"
#include "cli/stderr_reporter.h"
#include "db/check_list.h"
#include "db/printable_text.h"
#include "desk.h"

namespace vardeck::test {
namespace {

// The window's first show on a database of those units in service, with the codes ticked in advance.
struct WindowOn {
    WindowOn(const StringList& units, const std::vector<std::string>& codes) : desk(scratch.data(), StringList(codes)) {
        std::vector<std::pair<std::string, std::string>> records;
        for (const std::string& unit : units) records.push_back({unit, "0001"});
        DatabaseBuilder(scratch.data()).units(records).structs({}).dets({}).links({});
        desk.Run(&TForm1::FormShow);
    }
    StringList Ticked() const {
        StringList ticked;
        const std::vector<UnitCode>& items = desk.form.State().items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (desk.view.ticks.at(i)) ticked.Add(items[i]);
        return ticked;
    }
    ScratchFolder scratch;
    Desk desk;
};

TEST(CheckListAgreement, WindowAndCommandLineOrderAndTickTheSameCodes) {
    const StringList units{"b002", "A001", "0x01", "a001", "B001", std::string("a\0\0\0", 4), "\xE9" "001", "ab\\1"};
    struct Case {
        const char* name;
        std::vector<std::string> codes;  // as the window is given them; the tool gets them as `list` prints them
    };
    const Case cases[] = {
        {"exact codes", {"0x01", "B001"}},
        {"another letter case ticks the first equal item", {"A001"}},
        {"the later of two equal items is never ticked", {"a001"}},
        {"a code twice ticks once", {"b002", "B002"}},
        {"the arguments' order does not matter", {"\xE9" "001", "0X01", "b001"}},
        {"bytes that cannot be typed", {std::string("A\0\0\0", 4), "ab\\1"}},
    };
    test::NativeFileSystem fs;
    cli::StderrReporter reporter;
    Workspace ws(fs, reporter, "/nonexistent");
    ws.model.ActiveUnits = units;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowOn window(units, c.codes);
        EXPECT_EQ(window.desk.form.State().items, CheckListOrder(units));

        std::vector<std::string> typed;
        for (const std::string& code : c.codes) typed.push_back(Printable(code));
        const std::optional<StringList> selected = cli::SelectionFromCodes(ws, typed, reporter);
        ASSERT_TRUE(selected.has_value());
        EXPECT_EQ(window.Ticked(), *selected);
        EXPECT_FALSE(selected->Empty());
    }
}

TEST(CheckListAgreement, ACodeThatTicksNothingIsPassedOverByTheWindowAndRefusedByTheTool) {
    const StringList units{"0012", "0013"};
    test::NativeFileSystem fs;
    cli::StderrReporter reporter;
    Workspace ws(fs, reporter, "/nonexistent");
    ws.model.ActiveUnits = units;

    const WindowOn window(units, {"0013", "12"});
    EXPECT_EQ(window.Ticked(), StringList{"0013"});
    EXPECT_TRUE(window.desk.view.messages.empty());
    EXPECT_EQ(cli::SelectionFromCodes(ws, {"0013", "12"}, reporter), std::nullopt);
}

}  // namespace
}  // namespace vardeck::test
