#pragma once

#include <optional>
#include <span>

#include "platform/file_system.h"

namespace vardeck {

// The names that may lead to one file after a run: a file of the database
// (or route) folder, its copy kept in a run's record, and the latest copy of
// that name in the backup folder. The backup's copy of a file the run deleted
// or replaced by rename is a second name of the old file, which costs no data;
// where the file is still live, the copies must be files of their own.
struct KeptCopyNames {
    FilePath live;
    std::optional<FilePath> kept;  // none for a copy the run had not kept yet
    FilePath latest;
};

// Makes each copy that is still one file with its live namesake a file of its
// own, holding the bytes it holds now, times and mode kept; the live file is
// neither written nor renamed. A copy kept and the latest copy that were one
// file stay one file (a second name of the new copy). The new copies' data is
// flushed before they take their names, and the names before it returns.
// True when no copy is left sharing its file with a live one (a copy that
// could not be made, say while another program holds the file locked, stays
// as it was, to be made at the next command).
bool KeepCopiesApart(FileSystem& fs, std::span<const KeptCopyNames> copies);

// True when both name one file (the file system tells files apart by number).
bool SameFile(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b);

}  // namespace vardeck
