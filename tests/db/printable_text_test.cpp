#include "db/printable_text.h"

#include <gtest/gtest.h>

namespace vardeck {
namespace {

TEST(PrintableText, EscapesWhatIsNotPrintableAsciiAndDecodesItBack) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"0012", "0012"},
        {std::string("12\0\0", 4), "12\\x00\\x00"},
        {"a\\b ", "a\\x5Cb "},
        {"\xE9\x7F\n", "\\xE9\\x7F\\x0A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Printable(c.bytes), c.shown);
        EXPECT_EQ(DecodeCodeArgument(c.shown), c.bytes) << c.shown;
    }
}

// A path keeps the separator the platform writes ("D:\\tcs\\data" on Windows);
// every other byte is shown as data text is: its byte in the system's code
// page, and a character that code page cannot write as its UTF-8 bytes.
TEST(PrintableText, APathShowsItsOwnSeparatorAsThePlatformWritesIt) {
    const bool backslashSeparates = std::filesystem::path::preferred_separator == '\\';
    EXPECT_EQ(PrintablePath("tcs/data/\xE9"), "tcs/data/\\xE9");
    EXPECT_EQ(PrintablePath(std::filesystem::path(u8"tcs/\u4E2D")), "tcs/\\xE4\\xB8\\xAD");
    EXPECT_EQ(PrintablePath("tcs\\data"), backslashSeparates ? "tcs\\data" : "tcs\\x5Cdata");
}

TEST(PrintableText, TypedTextThatIsNoEscapeStaysAsTyped) {
    for (const std::string typed : {"a\\b", "\\x4", "\\xZ1", "\\", "ab\\x"}) {
        EXPECT_EQ(DecodeCodeArgument(typed), typed);
    }
    EXPECT_EQ(DecodeCodeArgument("\\x41\\x62"), "Ab");
}

TEST(ErrorBoxText, AddsAFullStopOnlyAfterACharacterThatSortsAfterIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"Units.dir", "Units.dir."},
        {"I/O error 2", "I/O error 2."},
        {"List index out of bounds (3)", "List index out of bounds (3)"},
        {"rdsects.", "rdsects."},
        {"rdsects.-", "rdsects.-"},  // "-" sorts before "."
        {"Done!", "Done!"},
        {"ends in /", "ends in /."},
        {"ends in \xE9", "ends in \xE9."},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(ErrorBoxText(text), shown) << text;
    }
}

}  // namespace
}  // namespace vardeck
