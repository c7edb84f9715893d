/*
 * Reads numbers from the command line strictly: one stray character, or a value out of range,
 * refuses the whole text. Leading zeros are accepted.
 */
#include "cli/number_arguments.h"

#include <limits>

namespace vardeck::cli {

std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t least, std::uint64_t most) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as unsigned overflow would wrap unnoticed: after
        // 1844674407370955161 a further 5 still fits, while a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (value < least || value > most) return std::nullopt;
    return value;
}

std::optional<vardeck::RunId> ParseRunId(std::string_view text) {
    // The upper bound also guarantees that the cast below keeps the value.
    const auto id = WholeNumber(text, 1, static_cast<std::uint64_t>(kLargestRunId));
    if (!id) return std::nullopt;
    return static_cast<vardeck::RunId>(*id);
}

}  // namespace vardeck::cli
