#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vardeck {

// "%4.4u": the stored value taken as unsigned, at least four digits.
std::string NumberText(std::int32_t stored);

// The standard decimal conversion: leading blanks and a sign are accepted, the
// value must fit a signed 32-bit integer. Fails with
// "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// Two packed BCD digits; digits above 9 are not rejected (0x1A gives 20).
inline int DecodeBcd(std::uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

// Little-endian int32 access for the file formats.
inline std::int32_t ReadInt32(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline void WriteInt32(std::uint8_t* bytes, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    bytes[0] = static_cast<std::uint8_t>(v);
    bytes[1] = static_cast<std::uint8_t>(v >> 8);
    bytes[2] = static_cast<std::uint8_t>(v >> 16);
    bytes[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace vardeck
