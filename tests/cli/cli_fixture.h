#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/database_builder.h"
#include "support/held_lock.h"

namespace vardeck::test {

// Units 0012 (owning detector 12) and AB01 in service; section 0001 holds
// 0012 alone, so deleting 0012 removes the section, which needs the route
// folder beside the database (made too).
void OneSection(const ScratchFolder& folder);

// The file whose name matches without regard to letter case, for folders
// written with upper-case names.
std::filesystem::path FindIgnoringCase(const std::filesystem::path& folder, const std::string& name);

// The member codes of a section member file.
std::vector<std::string> MembersOf(const std::filesystem::path& memberFile);

// The units in service, as `list --json` gives them.
std::vector<std::string> ListedUnits(const std::filesystem::path& data);

// The values of a number list file.
std::vector<std::int32_t> NumbersOf(const std::filesystem::path& listFile);

// The snapshot's keys, folded to lower case, for trees written in upper case.
std::set<std::string> FoldedKeys(const TreeSnapshot& snapshot);
std::string Folded(std::string text);

// Snapshot of everything below the scratch root except the backup folder.
TreeSnapshot SnapshotWithoutBackup(const ScratchFolder& folder);

// The names whose bytes differ, or that only one tree holds; names compared
// folded to lower case when `ignoringCase`. Empty when the trees are the same.
std::vector<std::string> Differences(const TreeSnapshot& expected, const TreeSnapshot& actual, bool ignoringCase = false);

}  // namespace vardeck::test
