// The window's check list and the command-line tool's CODE arguments follow
// one set of rules: the same units in the same order, the same codes ticked.
#include <gtest/gtest.h>

#include <optional>

#include "app/check_list_box.h"
#include "cli/code_arguments.h"
#include "db/check_list.h"
#include "db/printable_text.h"
#include "deletion/workspace.h"
#include "platform/posix_file_system.h"

namespace vardeck::test {
namespace {

// Reads the codes with CodeOf rather than the items' text, because the text may be escaped for
// display while the order is compared on exact bytes.
std::vector<std::string> Shown(const CheckListBox& list) {
    std::vector<std::string> codes;
    for (int row = 0; row < list.count(); ++row) codes.push_back(CheckListBox::CodeOf(*list.item(row)));
    return codes;
}

TEST(CheckListAgreement, WindowAndCommandLineOrderAndTickTheSameCodes) {
    // A001 and a001 differ only in letter case. The code with NUL bytes needs its length given, or
    // the string would end at the first NUL; the literal after it is split so that the hex escape
    // does not swallow the digits 001.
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
    PosixFileSystem fs;
    cli::StderrReporter reporter;
    Workspace ws(fs, reporter, "/nonexistent");
    ws.model.ActiveUnits = units;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckListBox window(nullptr);
        window.Fill(units);
        EXPECT_EQ(Shown(window), CheckListOrder(units));

        window.TickMatching(StringList(c.codes));
        std::vector<std::string> typed;
        // A NUL byte cannot travel in a command-line argument, so the tool gets each code in
        // printable form and has to match it from that.
        for (const std::string& code : c.codes) typed.push_back(Printable(code));
        const std::optional<StringList> selected = cli::SelectionFromCodes(ws, typed, reporter);
        ASSERT_TRUE(selected.has_value());
        EXPECT_EQ(window.TickedCodes(), *selected);
        // Two empty selections would also agree, so this makes sure that something was ticked.
        EXPECT_FALSE(selected->Empty());
    }
}

TEST(CheckListAgreement, ACodeThatTicksNothingIsPassedOverByTheWindowAndRefusedByTheTool) {
    const StringList units{"0012", "0013"};
    PosixFileSystem fs;
    cli::StderrReporter reporter;
    Workspace ws(fs, reporter, "/nonexistent");
    ws.model.ActiveUnits = units;

    CheckListBox window(nullptr);
    window.Fill(units);
    window.TickMatching(StringList{"0013", "12"});
    EXPECT_EQ(window.TickedCodes(), StringList{"0013"});
    // 12 is not taken as short for 0012. The window still ticks 0013, while the tool gives up the
    // whole selection because of the one code that matches nothing.
    EXPECT_EQ(cli::SelectionFromCodes(ws, {"0013", "12"}, reporter), std::nullopt);
}

}  // namespace
}  // namespace vardeck::test
