#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vardeck {

// Temporary files are named kTemporaryPrefix, sixteen lower-case hex digits
// and kTemporarySuffix: no search finds them (they begin with "."), and a
// leftover of an interrupted run is told from a user's file of a similar name
// by the whole shape.
inline constexpr const char* kTemporaryPrefix = ".vardeck-tmp-";
inline constexpr const char* kTemporarySuffix = ".vdpart";
std::string TemporaryName(std::uint64_t randomPart);
bool IsTemporaryName(std::string_view name);

}  // namespace vardeck
