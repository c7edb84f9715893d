#pragma once

// The fixed layouts of the database files that more than one part reads or
// writes: the loaders, the section clean-up, the consistency check and the
// sample generator all take them from here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/names.h"
#include "db/numbers.h"

namespace vardeck {

// todh.tab: one byte a slot, no byte count; read and written as exactly this many.
inline constexpr std::size_t kTimeOfDaySlots = 672;

// A route file is read only as far as its head; the section it serves is the
// int32 at kRouteSectionOffset.
inline constexpr std::size_t kRouteHeadBytes = 24;
inline constexpr std::size_t kRouteSectionOffset = 20;

// `head` holds a route file's first kRouteHeadBytes bytes.
inline std::int32_t RouteSectionOf(const std::uint8_t* head) { return ReadInt32(head + kRouteSectionOffset); }

// Detectors and links: a number directory, and one data file per number whose
// owning unit's code is the four bytes at ownerOffset.
struct OwnedTable {
    const char* noun;  // "detector", "link"
    FilePath (*directory)(const DatabaseFolder&);
    FilePath (*dataFile)(const DatabaseFolder&, const std::string& numberText);
    std::size_t ownerOffset;

    // The bytes of a data file read to learn its owner.
    constexpr std::size_t HeadBytes() const { return ownerOffset + 4; }
};

inline constexpr OwnedTable kDetectorTable{"detector", names::DetsDir, names::DetectorFile, 0};
inline constexpr OwnedTable kLinkTable{"link", names::LinksDir, names::LinkFile, 4};

// The owner the loaders record for a detector or link without a readable data file.
inline constexpr std::string_view kNoOwner = "0000";

}  // namespace vardeck
