#pragma once

#include <filesystem>
#include <vector>

#include "inspect/problem.h"
#include "platform/file_system.h"

namespace vardeck {

// Looks through a database folder, changing nothing, for what makes it
// inconsistent (detectors and links of units units.dir does not list, sections
// without a readable member file, member value files out of step with their
// member list, configuration lists and route files naming sections that do not
// exist, files the loaders reject) and for what would stop a deletion run
// half-way (a short todh.tab, values that cannot be written back, a missing
// route folder, locked files...).
std::vector<Problem> CheckConsistency(FileSystem& fs, const std::filesystem::path& folder);

}  // namespace vardeck
