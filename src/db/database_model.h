#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/string_list.h"
#include "platform/file_system.h"

namespace vardeck {

// Four characters exactly as stored: four bytes of any value, no terminator.
using UnitCode = std::string;

// One 8-byte record of units.dir, struct.dir or hist.dir, all bytes as stored.
using Record = std::array<std::uint8_t, 8>;

inline UnitCode UnitCodeOf(const std::uint8_t* bytes) { return UnitCode(reinterpret_cast<const char*>(bytes), 4); }

// Which files the model was read from, as they were then, so that a run can
// tell that the folder changed since (nullopt: no file bore the name). The
// per-file lists run parallel to DetIds, LinkIds and Sections.
struct SourceFiles {
    bool recorded = false;  // set once a whole database has been loaded
    std::optional<FileIdentity> unitsDir, detsDir, linksDir, structDir;
    std::vector<std::optional<FileIdentity>> detFiles, linkFiles, sectionFiles;
};

// What the loaders read from the database folder. Parallel lists (DetIds,
// DetTexts, DetOwners; LinkIds, LinkTexts, LinkOwners; Sections,
// SectionMembers) always have equal lengths.
struct DatabaseModel {
    std::vector<Record> UnitRecords;
    std::optional<StringList> ActiveUnits;  // absent until the first successful LoadUnits
    std::vector<Record> StructRecords;

    std::vector<std::int32_t> DetIds;
    StringList DetTexts;
    StringList DetOwners;

    std::vector<std::int32_t> LinkIds;
    StringList LinkTexts;
    StringList LinkOwners;

    StringList Sections;
    std::vector<std::optional<StringList>> SectionMembers;  // no list: member file missing or unreadable

    SourceFiles Sources;

    std::vector<Record> HistRecords;
    std::int32_t HistCount = 0;
};

}  // namespace vardeck
