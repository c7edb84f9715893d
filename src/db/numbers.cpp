/*
 * Converts between stored 32-bit integers and their decimal text, rejecting text that is not a
 * whole number in range.
 */
#include "db/numbers.h"

#include <cstdio>

#include "db/failure.h"

namespace vardeck {

std::string NumberText(std::int32_t stored) {
    char text[16];
    // A negative value prints as its unsigned counterpart: -1 gives 4294967295, while 7 gives
    // 0007.
    std::snprintf(text, sizeof text, "%4.4u", static_cast<unsigned>(static_cast<std::uint32_t>(stored)));
    return text;
}

std::int32_t StrToInt(std::string_view text) {
    auto fail = [&]() -> std::int32_t { throw Failure("'" + std::string(text) + "' is not a valid integer value"); };
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return fail();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return fail();
        value = value * 10 + (text[i] - '0');
        // Stops long digit runs before the 64-bit value can overflow; 2147483648 itself passes
        // here because -2147483648 is valid.
        if (value > 2147483648LL) return fail();
    }
    if (negative) value = -value;
    if (value > 2147483647LL || value < -2147483648LL) return fail();
    return static_cast<std::int32_t>(value);
}

}  // namespace vardeck
