#include "files/room.h"

#include <gtest/gtest.h>

namespace vardeck {
namespace {

// A need that does not fit must never read as one that does, nor a room as
// larger than it is.
TEST(RoomFigures, RoundTheNeedUpAndTheRoomDown) {
    const struct {
        std::uint64_t needed, free;
        const char* text;
    } cases[] = {
        {900'000, 500'000, "1 MB needed, 0 MB free"},
        {1'500'000, 1'200'000, "2 MB needed, 1 MB free"},
        {1'000'000, 999'999, "1 MB needed, 0 MB free"},
        {0, 0, "0 MB needed, 0 MB free"},
        {3'000'000, 7'999'999, "3 MB needed, 7 MB free"},
    };
    for (const auto& c : cases) EXPECT_EQ(RoomFigures(c.needed, c.free), c.text) << c.needed << " " << c.free;
}

}  // namespace
}  // namespace vardeck
