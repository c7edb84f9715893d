#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/file_mask.h"
#include "platform/file_system.h"

namespace vardeck {

// Two ordinary files of one folder whose names differ only in letter case.
// Names resolve without regard to case, so a command cannot tell which of the
// two it means: it would copy both onto one backup name and change both.
struct CaseTwins {
    FilePath first;
    FilePath second;
};

std::string CaseTwinsText(const CaseTwins& twins);

// Every pair of twins among the ordinary files of the folder, in listing
// order; a folder that cannot be listed fails naming it.
std::vector<CaseTwins> CaseTwinsIn(FileSystem& fs, const FolderPath& folder);

// A Failure naming both when the file's name, or a name the mask finds, has a twin.
void RefuseCaseTwins(FileSystem& fs, const FilePath& file);
void RefuseCaseTwins(FileSystem& fs, const FileMask& mask);

// Before a restore copies the backup folder's files into the live folder: a
// Failure naming both when two copies would land on one name, or a copy on
// a name that two live files share.
void RefuseCollidingCopies(FileSystem& fs, const FolderPath& backupFolder, const FolderPath& liveFolder);

}  // namespace vardeck
