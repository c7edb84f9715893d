/*
 * Pins down the number conversions the database code rests on: stored 32-bit values to text and
 * back, packed decimal bytes, and the byte order of stored integers. NumberText reads a value as
 * unsigned, but StrToInt accepts only the signed range, so the two are not inverses for negative
 * values: -1 becomes "4294967295", which StrToInt refuses. The tests share no state, and each runs
 * a table of cases.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "db/failure.h"
#include "db/numbers.h"

namespace vardeck {
namespace {

TEST(NumberText, PadsToFourDigitsAndReadsTheValueAsUnsigned) {
    const struct {
        std::int32_t stored;
        const char* text;
    } cases[] = {
        {0, "0000"},
        {12, "0012"},
        {12345, "12345"},
        {2147483647, "2147483647"},
        {-1, "4294967295"},
        {std::numeric_limits<std::int32_t>::min(), "2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.stored), c.text) << c.stored;
}

// Blanks are accepted in front only; the next test has "12 " refused. Both ends of the signed
// range must convert without overflowing.
TEST(StrToInt, AcceptsLeadingBlanksASignAndTheSigned32BitRange) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0012", 12},
        {" 12", 12},
        {"+5", 5},
        {"-0", 0},
        {"-7", -7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectsEverythingElseNamingTheText) {
    // The first three texts lie just outside the signed range, and the fourth is too long for 64
    // bits as well, so a wider intermediate type alone would not catch it.
    for (const char* text : {"2147483648", "4294967295", "-2147483649", "99999999999999999999", "12a", "", " ", "-",
                             "12 ", "1 2", "0x10", "2.cf"}) {
        try {
            StrToInt(text);
            // Reached only when nothing was thrown. ADD_FAILURE records the error, and the loop
            // goes on to the next text.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

// The value is the high nibble times ten plus the low one, even for nibbles above 9: 0x1A gives 1
// * 10 + 10 = 20 and 0xFF gives 15 * 10 + 15 = 165.
TEST(DecodeBcd, TakesBothNibblesWithoutTestingThem) {
    const struct {
        std::uint8_t byte;
        int value;
    } cases[] = {{0x00, 0}, {0x03, 3}, {0x10, 10}, {0x12, 12}, {0x99, 99}, {0x1A, 20}, {0xFF, 165}};
    for (const auto& c : cases) EXPECT_EQ(DecodeBcd(c.byte), c.value) << int(c.byte);
}

TEST(Int32, IsLittleEndianTwosComplement) {
    const std::uint8_t minusOne[] = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::uint8_t twelve[] = {0x0C, 0x00, 0x00, 0x00};
    EXPECT_EQ(ReadInt32(minusOne), -1);
    EXPECT_EQ(ReadInt32(twelve), 12);

    std::uint8_t written[4] = {};
    WriteInt32(written, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(std::vector<std::uint8_t>(written, written + 4), (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x80}));
    // Four different bytes show the order in full: the lowest, 0x04, comes first.
    WriteInt32(written, 0x01020304);
    EXPECT_EQ(std::vector<std::uint8_t>(written, written + 4), (std::vector<std::uint8_t>{0x04, 0x03, 0x02, 0x01}));
}

}  // namespace
}  // namespace vardeck
