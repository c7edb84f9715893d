/*
 * Builds the byte sequences that tests write as files. The list builders join their entries into a
 * body and pass it to CountedFile, which puts a four-byte count in front; that count is in bytes,
 * not entries, and excludes itself.
 */
#include "support/bytes.h"

namespace vardeck::test {

Bytes Int32(std::int32_t value) {
    // Little-endian whatever the host: 0x5300 becomes 00 53 00 00, and -1 becomes four FF bytes.
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes CountedFile(std::int32_t byteCount, const Bytes& body) { return Concat({Int32(byteCount), body}); }

Bytes RecordFile(const std::vector<Bytes>& records) {
    Bytes body;
    for (const auto& record : records) body.insert(body.end(), record.begin(), record.end());
    return CountedFile(static_cast<std::int32_t>(body.size()), body);
}

Bytes NumberListFile(const std::vector<std::int32_t>& values) {
    Bytes body;
    // {10, 20} gives a count of 8 followed by two four-byte cells.
    for (auto value : values) {
        Bytes cell = Int32(value);
        body.insert(body.end(), cell.begin(), cell.end());
    }
    return CountedFile(static_cast<std::int32_t>(body.size()), body);
}

Bytes CodeListFile(const std::vector<std::string>& codes) {
    Bytes body;
    // Codes are joined without separators.
    for (const auto& code : codes) body.insert(body.end(), code.begin(), code.end());
    return CountedFile(static_cast<std::int32_t>(body.size()), body);
}

}  // namespace vardeck::test
