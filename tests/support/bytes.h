#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vardeck::test {

using Bytes = std::vector<std::uint8_t>;

Bytes Int32(std::int32_t value);
Bytes Text(std::string_view text);  // the characters as bytes, NULs included
Bytes Concat(std::initializer_list<Bytes> parts);

// Whole files in the database formats, with the byte count the entries give.
Bytes RecordFile(const std::vector<Bytes>& records);               // units.dir, struct.dir, hist.dir
Bytes NumberListFile(const std::vector<std::int32_t>& values);     // dets.dir, links.dir, lists
Bytes CodeListFile(const std::vector<std::string>& codes);         // scf0SSSS.cfg
// Any byte count in front of any body, for files that lie about their length.
Bytes CountedFile(std::int32_t byteCount, const Bytes& body);

}  // namespace vardeck::test
