#include <string>
#include <unordered_set>
#include <vector>

#include "db/failure.h"
#include "files/backup.h"
#include "files/case_twins.h"
#include "files/restore_folders.h"
#include "files/run_history.h"
#include "platform/folder_session.h"

namespace vardeck {
namespace {

// One file to bring back, and whether its copy was made.
struct Attempt {
    std::string target;  // as the user reads it
    bool copied = false;
};

// Copies each named file of one folder of copies over its namesake, in the batch.
void CopyFolderBack(CopyBatch& batch, const FolderPath& from, const std::vector<std::string>& names,
                    const FolderPath& to, std::vector<Attempt>& attempts) {
    for (const std::string& name : names) {
        const FilePath target = In(to, name);
        attempts.push_back({target.Display(), batch.Copy(In(from, name), target).outcome == CopyOutcome::Copied});
    }
}

// Names the copies of the batch after one flush, and counts what came back;
// the files not brought back are named in the order they were tried.
void FinishCopyingBack(CopyBatch& batch, const std::vector<Attempt>& attempts, CopiedBack& done) {
    batch.Finish();  // a copy it could not name is among those it leaves out
    std::unordered_set<std::string> leftOut;
    for (const FilePath& target : batch.TakeLeftOut()) leftOut.insert(target.Display());
    for (const Attempt& attempt : attempts) {
        if (attempt.copied && !leftOut.count(attempt.target))
            ++done.files;
        else
            done.notRestored.push_back(attempt.target);
    }
}

// No file has been copied back, or tried, by this command yet.
bool NothingCopiedBack(const CopiedBack& done) { return done.files == 0 && done.notRestored.empty(); }

}  // namespace

// A folder of copies that is there but cannot be read is named among what
// could not be restored, once the others have been copied back; copies that
// would collide are refused before anything is copied.
void CopyBack(FileSystem& fs, const DatabaseFolder& db, const FolderPath& copies, CopiedBack& done,
              const std::set<std::string>* leaveOut) {
    const FolderPath pairs[][2] = {{copies, db.Root()}, {copies.Sub("units"), db.Units()}, {copies.Sub("divr"), db.Routes()}};
    std::vector<std::string> unreadable;
    std::vector<std::string> names[3];
    bool readable[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const IoStatus listed = fs.List(pairs[i][0], NamePattern::Glob("*"), &names[i]);
        readable[i] = listed.ok();
        const std::string prefix = i == 0 ? "" : i == 1 ? "units/" : "divr/";
        if (leaveOut) std::erase_if(names[i], [&](const std::string& name) { return leaveOut->contains(prefix + name); });
        if (!readable[i])
            unreadable.push_back(pairs[i][0].Display() + " (the folder cannot be read: " + listed.Text() + ")");
        else if (NothingCopiedBack(done))
            RefusedIfFails([&] { RefuseCollidingCopies(fs, pairs[i][0], pairs[i][1]); });
        else
            RefuseCollidingCopies(fs, pairs[i][0], pairs[i][1]);
    }
    // Every file goes to a temporary first; one flush, then the renames in order.
    const std::unique_ptr<CopyBatch> batch = fs.StartCopyBackBatch();
    std::vector<Attempt> attempts;
    for (std::size_t i = 0; i < 3; ++i)
        if (readable[i]) CopyFolderBack(*batch, pairs[i][0], names[i], pairs[i][1], attempts);
    FinishCopyingBack(*batch, attempts, done);
    done.notRestored.insert(done.notRestored.end(), unreadable.begin(), unreadable.end());
}

void ThrowIfNotAllRestored(const CopiedBack& done) {
    if (done.notRestored.empty()) return;
    std::string text = "Could not restore ";
    for (std::size_t i = 0; i < done.notRestored.size(); ++i) text += (i ? ", " : "") + done.notRestored[i];
    throw Failure(text);
}

std::size_t RestoreBackup(const Backup& backup) {
    FileSystem& fs = backup.db.fs();
    // Folders are opened afresh, so the one locked is the one worked in.
    const FolderSession session(fs);
    const auto lock = RefusedIfFails([&] { return backup.db.LockForChanges(); });
    // Hidden temporaries that a crashed run or restore left behind go first.
    for (const FolderPath& folder : {backup.Folder(), backup.db.Root(), backup.UnitsFolder(), backup.db.Units(),
                                     backup.RoutesFolder(), backup.db.Routes(), backup.HistoryFolder()})
        fs.RemoveLeftovers(folder);
    // Copies that are still one file with the live ones are made files of their own first.
    SettleEarlierRuns(backup);
    CopiedBack done;
    CopyBack(fs, backup.db, backup.Folder(), done);
    ThrowIfNotAllRestored(done);
    return done.files;
}

}  // namespace vardeck
