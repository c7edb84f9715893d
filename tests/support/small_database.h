#pragma once

#include <filesystem>

#include "support/database_builder.h"

namespace vardeck::test {

// Units 0012, ab7C and 0003 in service and 0040 out of service, in that file
// order; detector 12 and link 5 of 0012, detector 7 of ab7C; the unit file of 0012.
void WriteSmallDatabase(const std::filesystem::path& data);

// The files of a database folder without its backup folder.
TreeSnapshot WithoutBackup(TreeSnapshot snapshot);

}  // namespace vardeck::test
