/*
 * Puts the database files back as they were before a given run, from the copies that run and later
 * undoable ones kept. Under the lock it settles earlier runs, checks the records it needs, gathers
 * the copies of all those runs into one list and hands that to BringBack once. RecordRestore comes
 * before the closing checks that throw, so an incomplete restore is recorded too.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "db/failure.h"
#include "files/restore_folders.h"
#include "files/run_history.h"
#include "platform/folder_session.h"

namespace vardeck {
namespace {

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : "; ") + text;
    return joined;
}

}  // namespace

std::size_t RestoreBefore(const Backup& backup, RunId id, bool partial, const StopRequests* stops) {
    FileSystem& fs = backup.db.fs();
    const FolderSession session(fs);
    const auto lock = backup.db.LockForChanges();
    SettleEarlierRuns(backup);
    const std::vector<RunRecord> records = ReadHistory(backup);
    if (std::none_of(records.begin(), records.end(), [&](const RunRecord& r) { return r.id == id && r.Undoable(); }))
        throw Failure("There is no run " + std::to_string(id) + " to undo in " + backup.HistoryFolder().Display());

    // Every record and copy needed is looked at before the first change.
    std::vector<std::string> problems;
    // One set per record, empty for runs not undone, so that leftOut[i] belongs to records[i]
    // below.
    std::vector<std::set<std::string>> leftOut;
    for (const RunRecord& record : records) {
        std::vector<std::string> names;
        if (record.id >= id && record.Undoable())
            for (std::string& problem : ProblemsOf(fs, backup, record, &names)) problems.push_back(std::move(problem));
        leftOut.emplace_back(names.begin(), names.end());
    }
    if (!problems.empty() && !partial) throw Failure("Nothing was restored: " + Joined(problems) + ".");

    // Hidden temporaries that a crashed run or restore left behind go first.
    for (const FolderPath& folder : {backup.Folder(), backup.db.Root(), backup.UnitsFolder(), backup.db.Units(),
                                     backup.RoutesFolder(), backup.db.Routes(), backup.HistoryFolder()})
        fs.RemoveLeftovers(folder);
    // The order of the records decides which copy is used, since BringBack takes the last one
    // listed for a name: with run 7 listed before run 5 and both holding a file, run 5's copy goes
    // back.
    CopiesBack back;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].id >= id && records[i].Undoable())
            ListCopiesBack(fs, backup.db, RunFolder(backup, records[i].id), back, &leftOut[i]);
    CopiedBack done;
    BringBack(fs, backup.db, std::move(back), done, stops);
    RecordRestore(backup, "restore --before " + std::to_string(id), done);
    ThrowIfNotAllRestored(done);
    // Reached only with `partial`, as problems without it threw above. The caller gets a Failure
    // even when each listed copy came back.
    if (!problems.empty())
        throw Failure("Restored " + std::to_string(done.files) + " files of the state before run " + std::to_string(id) +
                      ", but not what these lack: " + Joined(problems) + ".");
    return done.files;
}

}  // namespace vardeck
