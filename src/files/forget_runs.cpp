/*
 * Drops the kept copies of old deletion runs while their records stay. RunsToForget reads the
 * history and works out which runs qualify and what they hold. ForgetRunsBefore calls it under the
 * lock, then marks and empties each run in ascending order and writes a record of its own. Both
 * find the copies through KeptFiles, so what is counted and what is deleted follow one listing
 * rule.
 */
#include "files/forget_runs.h"

#include <algorithm>
#include <string>

#include "db/failure.h"
#include "files/list_helpers.h"
#include "platform/folder_session.h"
#include "platform/who_and_when.h"

namespace vardeck {
namespace {

// The files a run's folder holds: its kept copies, with their sub-folders.
std::vector<FilePath> KeptFiles(FileSystem& fs, const Backup& backup, RunId id) {
    std::vector<FilePath> files;
    const FolderPath folder = RunFolder(backup, id);
    for (const FolderPath& sub : {folder, folder.Sub("units"), folder.Sub("divr")})
        for (const std::string& name : ListFiles(fs, FileMask{sub, NamePattern::Glob("*")})) files.push_back(In(sub, name));
    return files;
}

}  // namespace

ForgottenRuns RunsToForget(const Backup& backup, RunId id) {
    FileSystem& fs = backup.db.fs();
    ForgottenRuns forgotten;
    for (const RunRecord& run : ReadHistory(backup)) {
        // The bound is exclusive: with id 5, run 4 can go and run 5 stays.
        if (run.id >= id || run.forgotten) continue;
        // Tested before the kind, so a damaged record is reported whatever kind it shows.
        if (run.Damaged()) {
            forgotten.unreadable.push_back(run.id);
            continue;
        }
        if (run.kind != "delete") continue;
        forgotten.runs.push_back(run.id);
        const std::vector<FilePath> files = KeptFiles(fs, backup, run.id);
        forgotten.copies += files.size();
        // A file without an identity still counts as a copy but adds no bytes.
        for (const Identified& file : fs.IdentifyAll(files))
            if (file.identity) forgotten.bytes += file.identity->size;
    }
    // Oldest first, as a user names them.
    std::sort(forgotten.runs.begin(), forgotten.runs.end());
    std::sort(forgotten.unreadable.begin(), forgotten.unreadable.end());
    return forgotten;
}

ForgottenRuns ForgetRunsBefore(const Backup& backup, RunId id) {
    FileSystem& fs = backup.db.fs();
    const FolderSession session(fs);
    const auto lock = backup.db.LockForChanges();
    const ForgottenRuns forgotten = RunsToForget(backup, id);
    // Returns before a run id is taken, so nothing is recorded; unreadable runs still reach the
    // caller.
    if (forgotten.runs.empty()) return forgotten;
    // Needed before the loop, because the record of each forgotten run names this run.
    const RunId own = NextRunId(fs, backup);
    std::string text = RecordHead("forget --before " + std::to_string(id), {});
    for (const RunId run : forgotten.runs) {
        // The record first: a run whose record says it is forgotten is never undone from a folder half emptied.
        if (!AddToRecord(fs, backup, run, RecordLine("forgotten", "by run " + std::to_string(own))).ok())
            throw Failure("Cannot record the run in " + RecordFile(backup, run).Display());
        for (const FilePath& file : KeptFiles(fs, backup, run)) (void)fs.DeleteFile(file);
        text += RecordLine("forgot", std::to_string(run));
    }
    (void)WriteRecord(fs, RecordFile(backup, own), text + RecordLine("ended", UtcNow()) + RecordLine("outcome", "done"));
    (void)fs.Sync(backup.HistoryFolder());
    return forgotten;
}

}  // namespace vardeck
