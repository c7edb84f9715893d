#include <string>
#include <vector>

#include "db/failure.h"
#include "files/backup.h"
#include "files/case_twins.h"
#include "files/list_helpers.h"

namespace vardeck {
namespace {

// Copies every ordinary file of one backup folder over its namesake; the
// names of those that could not be copied back are added to notRestored.
void RestoreFolder(FileSystem& fs, const FolderPath& from, const FolderPath& to,
                   std::vector<std::string>& notRestored) {
    for (const std::string& name : ListFiles(fs, FileMask{from, NamePattern::Glob("*")})) {
        const FilePath target = In(to, name);
        if (fs.CopyFile(In(from, name), target).outcome != CopyOutcome::Copied) notRestored.push_back(target.Display());
    }
}

}  // namespace

void RestoreBackup(const Backup& backup) {
    FileSystem& fs = backup.db.fs();
    const auto lock = backup.db.LockForChanges();
    fs.ForgetListings();
    const FolderPath folders[][2] = {
        {backup.Folder(), backup.db.Root()},
        {backup.UnitsFolder(), backup.db.Units()},
        {backup.RoutesFolder(), backup.db.Routes()},
    };
    // Hidden temporaries that a crashed run or restore left behind go first.
    for (const auto& [from, to] : folders) {
        fs.RemoveLeftovers(from);
        fs.RemoveLeftovers(to);
    }
    for (const auto& [from, to] : folders) RefuseCollidingCopies(fs, from, to);
    std::vector<std::string> notRestored;
    for (const auto& [from, to] : folders) RestoreFolder(fs, from, to, notRestored);
    if (notRestored.empty()) return;
    std::string text = "Could not restore ";
    for (std::size_t i = 0; i < notRestored.size(); ++i) text += (i ? ", " : "") + notRestored[i];
    throw Failure(text);
}

}  // namespace vardeck
