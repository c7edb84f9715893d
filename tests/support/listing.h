#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vardeck::test {

// The names a listing finds; a listing that fails fails the test.
std::vector<std::string> Listed(FileSystem& fs, const FolderPath& folder, const NamePattern& pattern);

}  // namespace vardeck::test
