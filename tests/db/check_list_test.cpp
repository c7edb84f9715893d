/*
 * Checks the order in which CheckListOrder lists the units and which list items TickCodes selects
 * for given codes, including the codes it hands back as unmatched.
 */
#include "db/check_list.h"

#include <gtest/gtest.h>

namespace vardeck {
namespace {

TEST(CheckListOrder, SortsIgnoringCaseAndKeepsFileOrderForEqualTexts) {
    // The zero bytes sort below the digit "0", so "a\0\0\0" comes before "A001", and "\xE9" comes
    // after the letters. "A001" precedes "a001" only because it does so in the input. The split
    // literal keeps the hex escape from swallowing the digits after it.
    const StringList active{"b002", "A001", "0x01", "a001", "B001", std::string("a\0\0\0", 4), "\xE9" "001"};
    EXPECT_EQ(CheckListOrder(active), (std::vector<UnitCode>{"0x01", std::string("a\0\0\0", 4), "A001", "a001", "B001",
                                                             "b002", "\xE9" "001"}));
}

TEST(TickCodes, TicksAsTheWindowsAdvanceTicksDo) {
    const std::vector<UnitCode> list{"0012", "AB01", "ab01", "X999"};
    struct Case {
        const char* name;
        std::vector<std::string> codes;
        StringList selection;
        std::vector<std::string> unmatched;
    };
    // "Ab01" equals both "AB01" and "ab01" when case is ignored, and the earlier one in the list
    // wins.
    const Case cases[] = {
        {"exact code", {"0012"}, {"0012"}, {}},
        {"other letter case ticks the first equal item", {"Ab01"}, {"AB01"}, {}},
        {"a code twice ticks once", {"x999", "X999"}, {"X999"}, {}},
        {"selection follows the list, not the arguments", {"X999", "0012"}, {"0012", "X999"}, {}},
        {"part of a code ticks nothing", {"12"}, {}, {"12"}},
        {"a code not in the list ticks nothing", {"0012", "7777"}, {"0012"}, {"7777"}},
    };
    for (const Case& c : cases) {
        const Ticks ticks = TickCodes(list, c.codes);
        EXPECT_EQ(ticks.selection, c.selection) << c.name;
        EXPECT_EQ(ticks.unmatched, c.unmatched) << c.name;
    }
}

}  // namespace
}  // namespace vardeck
