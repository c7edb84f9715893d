#pragma once

#include <cstdint>
#include <span>

#include "db/string_list.h"
#include "platform/file_mask.h"
#include "platform/file_system.h"

namespace vardeck {

// Reads the file's first block.size() bytes, share-denied; "rdtab" on any failure.
void ReadBlock(FileSystem& fs, const FilePath& file, std::span<std::uint8_t> block);
// Replaces the file by exactly these bytes; "wrttab" on any failure.
void WriteBlock(FileSystem& fs, const FilePath& file, std::span<const std::uint8_t> block);

// Bare names of the ordinary files matching the mask, in listing order; never fails.
StringList ListFiles(FileSystem& fs, const FileMask& mask);

// Deletions never report failure.
void DeleteOne(FileSystem& fs, const FilePath& file);
void DeleteMatching(FileSystem& fs, const FileMask& mask);   // mask in the database folder
void DeleteUnitFiles(FileSystem& fs, const FileMask& mask);  // mask in the "units" sub-folder

// An empty list deletes the file instead of writing it. A code is written as
// its first four characters; a shorter one is padded with zero bytes.
void SaveCodeList(FileSystem& fs, const FilePath& file, const StringList& codes);     // "SavList"
void SaveNumberList(FileSystem& fs, const FilePath& file, const StringList& numbers); // conversion error, "SavList"
StringList LoadNumberList(FileSystem& fs, const FilePath& file);                      // "ldList"

}  // namespace vardeck
