#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "db/database_folder.h"

namespace vardeck {

// What copying a set of backup copies back has done so far.
struct CopiedBack {
    std::size_t files = 0;
    std::vector<std::string> notRestored;  // targets as the user reads them
};

// Copies every ordinary file of a folder of copies laid out as the backup
// folder is (the database folder's files, "units", "divr") back over its
// namesake in the database folder, its "units" folder and the route folder,
// but those named in `leaveOut` ("units.dir", "units/int00012.unt").
void CopyBack(FileSystem& fs, const DatabaseFolder& db, const FolderPath& copies, CopiedBack& done,
              const std::set<std::string>* leaveOut = nullptr);

// The Failure that names the files that could not be copied back, if any.
void ThrowIfNotAllRestored(const CopiedBack& done);

}  // namespace vardeck
