#pragma once

#include <string>
#include <vector>

#include "platform/file_mask.h"
#include "platform/file_system.h"

namespace vardeck {

// The text of a folder that is there but cannot be listed.
std::string UnreadableFolderText(const FolderPath& folder, const IoStatus& status);

// The names the search finds, in listing order. A missing folder finds
// nothing; one that is there but cannot be listed raises a Failure naming it,
// since taking it for empty would pass over everything in it.
std::vector<std::string> SearchFolder(FileSystem& fs, const FileMask& mask);

}  // namespace vardeck
