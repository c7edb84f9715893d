#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/failure.h"
#include "files/backup.h"
#include "files/case_twins.h"
#include "files/keep_apart.h"
#include "files/restore_folders.h"
#include "files/room.h"
#include "files/run_history.h"
#include "files/stop_point.h"
#include "platform/folder_session.h"
#include "platform/identify_in_groups.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

// Copies each file over its namesake, in the batch, and counts what came back
// after one flush; the files not brought back are named in the order tried.
void CopyEachBack(CopyBatch& batch, const std::vector<CopyBackItem>& items, CopiedBack& done,
                  const StopRequests* stops) {
    std::vector<bool> copied;
    for (const CopyBackItem& item : items) {
        // Before the renames, a stop leaves every file as it was.
        StopIfAsked(stops);
        copied.push_back(batch.Copy(item.copy, item.target).outcome == CopyOutcome::Copied);
    }
    batch.Finish();  // a copy it could not name is among those it leaves out
    std::unordered_set<std::string> leftOut;
    for (const FilePath& target : batch.TakeLeftOut()) leftOut.insert(target.Display());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string target = items[i].target.Display();
        if (copied[i] && !leftOut.count(target))
            ++done.files;
        else
            done.notRestored.push_back(target);
    }
}

}  // namespace

// A folder of copies that is there but cannot be read is named among what
// could not be restored, once the others have been copied back; copies that
// would collide are refused before anything is copied.
void ListCopiesBack(FileSystem& fs, const DatabaseFolder& db, const FolderPath& copies, CopiesBack& back,
                    const std::set<std::string>* leaveOut) {
    const FolderPath pairs[][2] = {{copies, db.Root()}, {copies.Sub("units"), db.Units()}, {copies.Sub("divr"), db.Routes()}};
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<std::string> names;
        const IoStatus listed = fs.List(pairs[i][0], NamePattern::Glob("*"), &names);
        if (!listed.ok()) {
            back.unreadable.push_back(pairs[i][0].Display() + " (the folder cannot be read: " + listed.Text() + ")");
            continue;
        }
        // Nothing is copied back before every folder is listed: a collision refuses the restore.
        RefusedIfFails([&] { RefuseCollidingCopies(fs, pairs[i][0], pairs[i][1]); });
        const std::string prefix = i == 0 ? "" : i == 1 ? "units/" : "divr/";
        for (const std::string& name : names)
            if (!leaveOut || !leaveOut->contains(prefix + name))
                back.items.push_back({In(pairs[i][0], name), In(pairs[i][1], name)});
    }
}

void BringBack(FileSystem& fs, const DatabaseFolder& db, CopiesBack back, CopiedBack& done,
               const StopRequests* stops) {
    // The last copy listed for a name is the one that stands in the end: it alone is copied.
    std::unordered_map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < back.items.size(); ++i) last[FoldCase(back.items[i].target.Display())] = i;
    std::vector<CopyBackItem> items;
    for (std::size_t i = 0; i < back.items.size(); ++i)
        if (last[FoldCase(back.items[i].target.Display())] == i) items.push_back(back.items[i]);

    // A name that still leads to the copy's own file has nothing to copy back.
    std::vector<std::optional<FileIdentity>> copies(items.size()), targets(items.size());
    IdentifyInGroups(
        fs, items.size() * 2, [&](std::size_t k) { return k % 2 ? items[k / 2].target : items[k / 2].copy; },
        [&](std::size_t k, const Identified& now) { (k % 2 ? targets : copies)[k / 2] = now.identity; });
    std::vector<CopyBackItem> toCopy;
    std::vector<std::uint64_t> sizes;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (SameFile(copies[i], targets[i])) continue;
        toCopy.push_back(items[i]);
        sizes.push_back(copies[i] ? copies[i]->size : 0);
    }
    RefusedIfFails([&] { EnsureRoomToCopyBack(fs, db, sizes); });

    // Every file goes to a temporary first; one flush, then the renames in order.
    const std::unique_ptr<CopyBatch> batch = fs.StartCopyBackBatch();
    CopyEachBack(*batch, toCopy, done, stops);
    done.notRestored.insert(done.notRestored.end(), back.unreadable.begin(), back.unreadable.end());
}

void ThrowIfNotAllRestored(const CopiedBack& done) {
    if (done.notRestored.empty()) return;
    std::string text = "Could not restore ";
    for (std::size_t i = 0; i < done.notRestored.size(); ++i) text += (i ? ", " : "") + done.notRestored[i];
    throw Failure(text);
}

std::size_t RestoreBackup(const Backup& backup, const StopRequests* stops) {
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
    CopiesBack back;
    ListCopiesBack(fs, backup.db, backup.Folder(), back);
    CopiedBack done;
    BringBack(fs, backup.db, std::move(back), done, stops);
    ThrowIfNotAllRestored(done);
    return done.files;
}

}  // namespace vardeck
