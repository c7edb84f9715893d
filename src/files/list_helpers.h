#pragma once

#include <cstdint>
#include <span>

#include "db/string_list.h"
#include "files/copied_files.h"
#include "platform/file_mask.h"
#include "platform/file_system.h"

namespace vardeck {

// Reads the file's first block.size() bytes, share-denied; "rdtab" on any failure.
void ReadBlock(FileSystem& fs, const FilePath& file, std::span<std::uint8_t> block);
// Inside a run, `copies` is what its backup copied: a file is then deleted or
// rewritten only while it is the file copied (see DeleteCopied, WriteCopied).

// Replaces the file by exactly these bytes; "wrttab" on any failure.
void WriteBlock(FileSystem& fs, const FilePath& file, std::span<const std::uint8_t> block,
                CopiedFiles* copies = nullptr);

// Bare names of the ordinary files matching the mask, in listing order. A
// missing folder gives an empty list; one that cannot be listed fails naming it.
StringList ListFiles(FileSystem& fs, const FileMask& mask);

// Deletions never report a file that cannot be deleted; a search that cannot
// list its folder fails naming it.
void DeleteOne(FileSystem& fs, const FilePath& file, CopiedFiles* copies = nullptr);
// Each match is deleted in the folder the mask searched; the second name says
// at the call that the mask is in "units".
void DeleteMatching(FileSystem& fs, const FileMask& mask, CopiedFiles* copies = nullptr);
inline void DeleteUnitFiles(FileSystem& fs, const FileMask& mask, CopiedFiles* copies = nullptr) {
    DeleteMatching(fs, mask, copies);
}

// An empty list deletes the file instead of writing it. A code is written as
// its first four characters; a shorter one is padded with zero bytes.
void SaveCodeList(FileSystem& fs, const FilePath& file, const StringList& codes,
                  CopiedFiles* copies = nullptr);  // "SavList"
void SaveNumberList(FileSystem& fs, const FilePath& file, const StringList& numbers,
                    CopiedFiles* copies = nullptr);  // conversion error, "SavList"
StringList LoadNumberList(FileSystem& fs, const FilePath& file);                      // "ldList"

}  // namespace vardeck
