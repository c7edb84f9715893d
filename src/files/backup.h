#pragma once

#include <cstddef>
#include <unordered_set>
#include <string>

#include "db/database_folder.h"
#include "files/copied_files.h"
#include "files/file_keys.h"
#include "platform/file_mask.h"
#include "platform/stop_requests.h"
#include "platform/stop_requests.h"

namespace vardeck {

class RunRecorder;

// The backup folder inside the database folder.
struct Backup {
    const DatabaseFolder& db;
    std::string BackupDir = "restore";

    FolderPath Folder() const { return db.Root().Sub(BackupDir); }
    FolderPath UnitsFolder() const { return Folder().Sub("units"); }
    FolderPath RoutesFolder() const { return Folder().Sub("divr"); }
    // The hidden record of every run (see RunHistory). No search of the
    // program finds it and Restore never copies it.
    FolderPath HistoryFolder() const { return Folder().Sub(".history"); }
};

// What a run makes of each copy it puts into the backup: the file copied is
// recorded with the identity it had, which alone the run may then change, and
// the run's record keeps the copy as it was made.
struct RunCopies {
    CopiedFiles& copies;
    RunRecorder& history;
};

// The files copied during the current run where the first copy of the run
// must win.
class FirstCopies {
public:
    bool Holds(const FilePath& file) const;
    void Add(const FilePath& file);

private:
    FileKeys keys_;
    std::unordered_set<FileKeys::Key, FileKeys::Hash> copied_;
};

// What the run does with a file after backing it up. It never writes into
// one, so the copy made in a batch may be a second name of the file, which
// writes no data; a file it rewrites is written anew from what the run read
// of it, so a change to it before the backup is secured stops the run at it.
enum class Original { Rewritten, Deleted };

// The name a file's copy takes in the backup: its own sub-folder below the
// backup folder, "divr" for a route file.
FilePath CopyInBackup(const Backup& backup, const FilePath& file);

// Creates the backup folder and its "units" sub-folder; a folder that cannot be
// created fails with a text naming it.
void CreateBackupFolders(const Backup& backup);

// Copies a file of the database folder (or of its "units" sub-folder) to the
// same name in the backup, the name the source actually bears. A missing
// source is passed over; a copy of an existing file that fails raises a
// Failure naming the file; a search of a folder that cannot be listed raises
// one naming the folder.
void BackupFile(const Backup& backup, const FilePath& file);
// The same, once per run: later copies of the same name in one run are
// skipped. A route file goes to the "divr" sub-folder. True when it copied.
bool BackupFileOnce(const Backup& backup, const RunCopies& run, const FilePath& file, FirstCopies& copied,
                    Original original = Original::Rewritten);
// The same in a batch: the copy takes its name when the batch is finished,
// and the caller deletes or replaces the file only after that.
bool BackupFileOnce(const Backup& backup, const RunCopies& run, CopyBatch& batch, const FilePath& file,
                    FirstCopies& copied, Original original);
// Each match is copied from the folder the mask searched, so a mask in the
// database folder and one in "units" take the same call; the second name says
// at the call which folder is meant.
void BackupMatching(const Backup& backup, const FileMask& mask);
inline void BackupUnitFiles(const Backup& backup, const FileMask& mask) { BackupMatching(backup, mask); }
// A route file beside the database goes to the backup's "divr" sub-folder.
void BackupRouteFile(const Backup& backup, const FilePath& routeFile);

// Copies everything in the backup back: "restore\*" into the database folder,
// "restore\units\*" into "units", "restore\divr\*" into the route folder. Every
// file is tried; then a Failure names those that could not be copied back.
// Returns the number of files copied back.
// A stop asked for through `stops` before the first file is renamed back leaves every file as it was.
std::size_t RestoreBackup(const Backup& backup, const StopRequests* stops = nullptr);

}  // namespace vardeck
