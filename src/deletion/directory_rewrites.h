#pragma once

#include <cstdint>
#include <vector>

#include "db/database_model.h"
#include "db/string_list.h"
#include "files/copied_files.h"
#include "platform/file_system.h"

namespace vardeck {

inline constexpr const char* kUnitsDirText = "Units.dir";
inline constexpr const char* kDetsDirText = "Dets.dir";
inline constexpr const char* kLinksDirText = "Links.dir";
inline constexpr const char* kStructDirText = "EStruct.dir";

// Drops every record whose unit code is among the keys, keeping the order of
// the rest (the array keeps its length), and replaces the file by the records
// kept, only while it is the file the run copied (when `copies` is given). Any
// write failure becomes the errorText alone.
void RewriteRecordDirectory(FileSystem& fs, const FilePath& file, std::vector<Record>& records,
                            const FoldedTextSet& keys, const char* errorText, CopiedFiles* copies = nullptr);

// The same for a number directory, whose key is the number's NumberText.
void RewriteNumberDirectory(FileSystem& fs, const FilePath& file, std::vector<std::int32_t>& numbers,
                            const FoldedTextSet& keys, const char* errorText, CopiedFiles* copies = nullptr);

}  // namespace vardeck
