#include "files/backup.h"

#include <stdexcept>

#include "db/failure.h"
#include "db/folder_search.h"
#include "files/run_history.h"

namespace vardeck {
namespace {

void CreateBackupFolder(FileSystem& fs, const FolderPath& folder) {
    if (!fs.CreateFolder(folder).ok()) throw Failure("Cannot create the backup folder " + folder.Display());
}

bool IsRouteFile(const FilePath& file) { return !file.folder.folders.empty() && file.folder.folders.front() == kParentFolder; }

// How one copy is made: in a batch or at once, for a run or outside one.
struct CopyWay {
    CopyBatch* batch = nullptr;      // none: at once
    const RunCopies* run = nullptr;  // none: outside a run, nothing to record
};

// False when there was no source to copy. A file that exists and cannot be
// copied stops the run, since it would otherwise be changed without a way back.
bool CopyIntoBackup(const Backup& backup, const FilePath& source, const FilePath& copy, CopyWay way = {},
                    Original original = Original::Rewritten) {
    const CopyResult result =
        way.batch ? way.batch->CopyBeforeReplacing(source, copy) : backup.db.fs().CopyFile(source, copy);
    switch (result.outcome) {
        case CopyOutcome::Copied: {
            if (!way.run) return true;
            const FilePath actual = In(source.folder, result.actualName);
            const FilePath made = In(copy.folder, result.actualName);
            way.run->copies.Copied(actual, result.identity);
            if (result.secondName)
                way.run->copies.CopiedAsSecondName(actual, copy.folder, original == Original::Rewritten);
            way.batch ? way.run->history.KeepLater(made, result.identity, result.namedAtFinish)
                      : way.run->history.Keep(made, result.identity);
            // No other program may open it between its copy and its rewrite: the run would stop half-way there.
            if (original == Original::Rewritten && !backup.db.fs().HoldUntilReplaced(actual, result.identity).ok())
                break;
            return true;
        }
        case CopyOutcome::SourceMissing: return false;
        case CopyOutcome::Failed: break;
    }
    throw Failure("Cannot back up " + source.Display());
}

// The copy bears the name the source actually bears (the file system sees to
// it), or a restore of a deleted file would bring it back under another name.
bool CopyFileIntoBackup(const Backup& backup, const FilePath& file, CopyWay way = {},
                        Original original = Original::Rewritten) {
    return CopyIntoBackup(backup, file, CopyInBackup(backup, file), way, original);
}

bool CopyOnce(const Backup& backup, const FilePath& file, FirstCopies& copied, CopyWay way, Original original) {
    if (copied.Holds(file)) return false;
    if (IsRouteFile(file)) CreateBackupFolder(backup.db.fs(), backup.RoutesFolder());
    // Only a copy actually made counts: a name that named no file then may still be copied later.
    if (!CopyFileIntoBackup(backup, file, way, original)) return false;
    copied.Add(file);
    return true;
}

}  // namespace

FilePath CopyInBackup(const Backup& backup, const FilePath& file) {
    if (IsRouteFile(file)) return In(backup.RoutesFolder(), file.leaf);
    if (file.folder.base.path() != backup.db.path())
        throw std::logic_error("not a file of the database folder: " + file.folder.base.string());
    FolderPath folder = backup.Folder();
    for (const std::string& sub : file.folder.folders) folder = folder.Sub(sub);
    return In(std::move(folder), file.leaf);
}

void CreateBackupFolders(const Backup& backup) {
    CreateBackupFolder(backup.db.fs(), backup.Folder());
    CreateBackupFolder(backup.db.fs(), backup.UnitsFolder());
}

void BackupFile(const Backup& backup, const FilePath& file) { CopyFileIntoBackup(backup, file); }

bool FirstCopies::Holds(const FilePath& file) const {
    const std::optional<FileKeys::Key> key = keys_.FoundKeyOf(file);
    return key && copied_.contains(*key);
}

void FirstCopies::Add(const FilePath& file) { copied_.insert(keys_.KeyOf(file)); }

bool BackupFileOnce(const Backup& backup, const RunCopies& run, const FilePath& file, FirstCopies& copied,
                    Original original) {
    return CopyOnce(backup, file, copied, {.batch = nullptr, .run = &run}, original);
}

bool BackupFileOnce(const Backup& backup, const RunCopies& run, CopyBatch& batch, const FilePath& file,
                    FirstCopies& copied, Original original) {
    return CopyOnce(backup, file, copied, {.batch = &batch, .run = &run}, original);
}

// Found names are the names the files bear already.
void BackupMatching(const Backup& backup, const FileMask& mask) {
    for (const std::string& name : SearchFolder(backup.db.fs(), mask)) {
        const FilePath file = In(mask.folder, name);
        CopyIntoBackup(backup, file, CopyInBackup(backup, file));
    }
}

void BackupRouteFile(const Backup& backup, const FilePath& routeFile) {
    CreateBackupFolder(backup.db.fs(), backup.RoutesFolder());
    CopyFileIntoBackup(backup, routeFile);
}

}  // namespace vardeck
