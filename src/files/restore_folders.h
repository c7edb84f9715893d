#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "db/database_folder.h"
#include "platform/stop_requests.h"

namespace vardeck {

// One file to bring back: a copy and the file it goes back over.
struct CopyBackItem {
    FilePath copy;
    FilePath target;
};

// What a restore is to bring back, in order (a later copy of a name wins).
struct CopiesBack {
    std::vector<CopyBackItem> items;
    std::vector<std::string> unreadable;  // folders of copies that cannot be read, as the user reads them
};

// What copying a set of backup copies back has done so far.
struct CopiedBack {
    std::size_t files = 0;
    std::vector<std::string> notRestored;  // targets as the user reads them
};

// Adds every ordinary file of a folder of copies laid out as the backup
// folder is (the database folder's files, "units", "divr") to what is brought
// back over its namesake in the database folder, its "units" folder and the
// route folder, but those named in `leaveOut` ("units.dir",
// "units/int00012.unt"). Copies that would collide stop it, naming them.
void ListCopiesBack(FileSystem& fs, const DatabaseFolder& db, const FolderPath& copies, CopiesBack& back,
                    const std::set<std::string>* leaveOut = nullptr);

// Copies back the last copy listed for each name, but where the name still
// leads to that very copy (nothing to copy, count or lock). Before the first
// copy, a Failure when the disk has not the room for them all. Every file is
// tried; those not brought back (and the folders that could not be read) are
// named in `done`.
// A stop asked for before the renames leaves every file as it was.
void BringBack(FileSystem& fs, const DatabaseFolder& db, CopiesBack back, CopiedBack& done,
               const StopRequests* stops = nullptr);

// The Failure that names the files that could not be copied back, if any.
void ThrowIfNotAllRestored(const CopiedBack& done);

}  // namespace vardeck
