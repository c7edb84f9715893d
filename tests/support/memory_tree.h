#pragma once

#include <filesystem>

#include "platform/file_path.h"
#include "platform/memory_file_system.h"
#include "support/database_builder.h"

namespace vardeck::test {

// Puts every regular file below the folder on disk into the memory file
// system, under `into` and the sub-folders they are in.
void PutTree(MemoryFileSystem& fs, const std::filesystem::path& disk, const FolderPath& into);

// The memory file system's files below the folder, as Snapshot gives a folder on disk.
inline TreeSnapshot Snapshot(const MemoryFileSystem& fs, const FolderPath& folder) { return fs.FilesBelow(folder); }

}  // namespace vardeck::test
