/*
 * Builds names for temporary files from a 64-bit number and recognises names of exactly that
 * shape.
 */
#include "platform/temporary_name.h"

namespace vardeck {

std::string TemporaryName(std::uint64_t randomPart) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = kTemporaryPrefix;
    // Highest four bits first, leading zeros kept: 0x1f gives fourteen zeros, then "1f".
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(randomPart >> shift) & 0xF];
    return name + kTemporarySuffix;
}

bool IsTemporaryName(std::string_view name) {
    const std::string_view prefix = kTemporaryPrefix, suffix = kTemporarySuffix;
    // The exact length keeps prefix, digits and suffix from overlapping.
    if (name.size() != prefix.size() + 16 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    for (char c : name.substr(prefix.size(), 16))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace vardeck
