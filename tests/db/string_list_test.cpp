/*
 * Checks the ordered text list that holds unit codes and section numbers. It keeps insertion order
 * and duplicates, finds texts by whole length while ignoring the case of ASCII letters only, and
 * throws a Failure naming the index when that lies outside the list. FoldedTextSet must agree with
 * IndexOf on whether a text is present.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/failure.h"
#include "db/string_list.h"

namespace vardeck {
namespace {

using namespace std::string_literals;

TEST(StringList, KeepsInsertionOrderAndDuplicates) {
    StringList list;
    for (const char* text : {"0013", "0012", "0013"}) list.Add(text);
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"0013", "0012", "0013"}));

    // Deletes by position, so the second "0013" stays.
    list.Delete(0);
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"0012", "0013"}));
}

TEST(StringList, IndexOfFindsTheFirstWholeTextIgnoringAsciiCase) {
    // "ab12" and "AB12" are equal once folded, so a search for either stops at index 0.
    const StringList list{"ab12", "AB12", "12\0\0"s, "\xC4x01"};
    const struct {
        std::string text;
        int index;
    } cases[] = {
        {"ab12", 0},
        {"Ab12", 0},
        {"12\0\0"s, 2},
        {"12", -1},          // the zero characters are part of the code
        {"12\0A"s, -1},
        {"\xC4X01", 3},      // only ASCII letters fold
        {"\xE4x01", -1},
        {"ab1", -1},
        {"ab123", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.IndexOf(c.text), c.index) << c.text;
        EXPECT_EQ(FoldedTextSet(list).Contains(c.text), c.index >= 0) << c.text;
    }
}

TEST(StringList, RejectsAnIndexOutsideTheList) {
    StringList list{"0012", "0013"};
    // 2 equals the count and is the first index past the end.
    for (int index : {-1, 2, 100}) {
        try {
            list.Get(index);
            ADD_FAILURE() << "Get accepted " << index;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), "List index out of bounds (" + std::to_string(index) + ")");
        }
        try {
            list.Delete(index);
            ADD_FAILURE() << "Delete accepted " << index;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
    // The refused deletions must leave the list as it was.
    EXPECT_EQ(list.Count(), 2);
}

}  // namespace
}  // namespace vardeck
