#include "platform/path_bytes.h"

#include <gtest/gtest.h>

namespace vardeck {
namespace {

// A path given as bytes names the folder the system names so, and shows as
// those bytes again: the path's own bytes on Linux, the ANSI code page on
// Windows (where "\x80" is the euro sign, not the control character U+0080
// the standard library would make of it).
TEST(PathBytes, APathGivenAsBytesComesBackAsTheSameBytes) {
    for (const std::string bytes : {"D:\\tcs\\data", "tcs/donn\xE9" "es", "\x80uro/\xE4", ""}) {
        EXPECT_EQ(PathBytes(PathFromBytes(bytes)), bytes) << bytes;
    }
    if (std::filesystem::path::preferred_separator == '\\') {
        EXPECT_EQ(PathFromBytes("\x80").native(), std::filesystem::path(L"\u20AC").native());
    }
}

}  // namespace
}  // namespace vardeck
