#include <string>
#include <vector>

#include "db/failure.h"
#include "files/backup.h"
#include "files/list_helpers.h"
#include "files/restore_folders.h"

namespace vardeck {
namespace {

// Copies every ordinary file of one folder of copies over its namesake.
void CopyFolderBack(FileSystem& fs, const FolderPath& from, const FolderPath& to, CopiedBack& done) {
    for (const std::string& name : ListFiles(fs, FileMask{from, NamePattern::Glob("*")})) {
        const FilePath target = In(to, name);
        if (fs.CopyFile(In(from, name), target).outcome == CopyOutcome::Copied)
            ++done.files;
        else
            done.notRestored.push_back(target.Display());
    }
}

}  // namespace

void CopyBack(FileSystem& fs, const DatabaseFolder& db, const FolderPath& copies, CopiedBack& done) {
    CopyFolderBack(fs, copies, db.Root(), done);
    CopyFolderBack(fs, copies.Sub("units"), db.Units(), done);
    CopyFolderBack(fs, copies.Sub("divr"), db.Routes(), done);
}

void ThrowIfNotAllRestored(const CopiedBack& done) {
    if (done.notRestored.empty()) return;
    std::string text = "Could not restore ";
    for (std::size_t i = 0; i < done.notRestored.size(); ++i) text += (i ? ", " : "") + done.notRestored[i];
    throw Failure(text);
}

std::size_t RestoreBackup(const Backup& backup) {
    FileSystem& fs = backup.db.fs();
    const auto lock = backup.db.LockForChanges();
    fs.ForgetListings();
    // Hidden temporaries that a crashed run or restore left behind go first.
    for (const FolderPath& folder : {backup.Folder(), backup.db.Root(), backup.UnitsFolder(), backup.db.Units(),
                                     backup.RoutesFolder(), backup.db.Routes(), backup.HistoryFolder()})
        fs.RemoveLeftovers(folder);
    CopiedBack done;
    CopyBack(fs, backup.db, backup.Folder(), done);
    ThrowIfNotAllRestored(done);
    return done.files;
}

}  // namespace vardeck
