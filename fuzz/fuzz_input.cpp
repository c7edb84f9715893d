/*
 * Cuts a fuzz input into parts, decodes a part into a file state and its bytes, and reads or
 * builds the little-endian formats a second time for comparison with the database code. A target
 * with several files splits first, then decodes each part. A comparison that fails ends in an
 * abort.
 */
#include "fuzz_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vardeck::fuzz {

// There is at least one part: an empty input gives one empty part, and "a|FILE|" gives "a" and an
// empty part.
std::vector<Bytes> SplitParts(const std::uint8_t* data, std::size_t size) {
    std::vector<Bytes> parts;
    const std::uint8_t* end = data + size;
    const std::uint8_t* start = data;
    while (true) {
        const std::uint8_t* cut = std::search(start, end, kDelimiter.begin(), kDelimiter.end());
        parts.emplace_back(start, cut);
        if (cut == end) return parts;
        start = cut + kDelimiter.size();
    }
}

FilePart DecodeFilePart(const Bytes& part) {
    if (part.empty()) return {};
    FilePart decoded;
    switch (part[0] % 4) {
        case 0: decoded.state = MemoryFileState::Present; break;
        case 1: decoded.state = MemoryFileState::Locked; break;
        case 2: decoded.state = MemoryFileState::ReadOnly; break;
        default: return {};
    }
    decoded.bytes.assign(part.begin() + 1, part.end());
    return decoded;
}

void Require(bool holds, std::string_view promise) {
    if (holds) return;
    std::fprintf(stderr, "Broken promise: %.*s\n", static_cast<int>(promise.size()), promise.data());
    std::abort();
}

std::optional<std::int32_t> Int32At(const Bytes& bytes, std::size_t offset) {
    // The size is tested first because size() - 4 is unsigned and would wrap for shorter files.
    if (bytes.size() < 4 || offset > bytes.size() - 4) return std::nullopt;
    std::uint32_t value = 0;
    // Goes from the highest byte down: 10 00 00 00 (hex) gives 16, FF FF FF FF gives -1.
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(value);
}

// The caller must make sure that four bytes lie at the offset; nothing is tested here.
std::string CodeAt(const Bytes& bytes, std::size_t offset) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4));
}

std::string NumberTextOf(std::int32_t stored) {
    char text[16];
    std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(stored));
    return text;
}

Bytes CountedBytes(const std::vector<std::string>& entries) {
    Bytes bytes(4);
    for (const auto& entry : entries) bytes.insert(bytes.end(), entry.begin(), entry.end());
    // The count leaves out its own four bytes: two four-character codes give 8.
    const auto count = static_cast<std::uint32_t>(bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
    return bytes;
}

}  // namespace vardeck::fuzz
