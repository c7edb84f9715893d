#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "db/string_list.h"
#include "files/backup.h"
#include "files/run_record.h"
#include "files/run_recorder.h"
#include "platform/file_path.h"
#include "platform/folded_name_index.h"

namespace vardeck {

// The record of one run. It keeps the run's own copies alive under its own
// names: the backup folder holds only the latest copy of each name, which the
// next run replaces (by rename, so a kept name still reaches the old copy).
class RunHistory : public RunRecorder {
public:
    // Starts the record before the run's first copy; the backup folder must
    // exist. Fails (a Failure naming what) when the record cannot be made.
    static std::unique_ptr<RunHistory> Begin(const Backup& backup, std::string kind, const StringList& units);
    ~RunHistory();

    RunId id() const { return id_; }

    // A copy in the backup bears its name now: the run keeps it. The first
    // copy of a name in a run is its state before the run, so later ones are
    // not kept. `original` is the identity of the file copied, as copied.
    void Keep(const FilePath& copy, const FileIdentity& original);
    // A copy of a batch: kept beside the caller's work where it bears its
    // name already, else once the batch has named it (at KeepPending). Fails
    // at once where the copy's folder in the record cannot be made.
    void KeepLater(const FilePath& copy, const FileIdentity& original, bool namedAtFinish);
    // Waits for every copy handed over since the last call to be kept; stops
    // at the first that cannot be kept, with a Failure naming it.
    void KeepPending();
    // The backup is secured: each copy kept is what the run may now change,
    // and is recorded as it is now.
    void Secured();

    // Records how the run ended, and which of the files it copied it then
    // deleted or rewrote; first makes each copy of a file still live a file
    // of its own. Never fails: the run's own result stands, and a record
    // without its end reads as a run cut short.
    void End(const std::string& outcome);

private:
    // Where a run keeps copies of one sub-folder of the backup folder.
    struct Place {
        std::string prefix;   // as the record names it: "", "units/", "divr/"
        FolderPath inRecord;  // the run's own folder for them
        FolderPath original;  // in the database or route folder
        FolderPath inBackup;  // where the latest copies of the name are
    };
    // One copy kept: thousands of them, so its folders are its place's, and
    // of the file copied only what tells a rewrite is kept.
    struct Kept {
        std::uint32_t place;
        std::string leaf;
        std::uint64_t originalSize;       // of the file copied, as copied
        std::int64_t originalModifiedNs;
        FileIdentity copy;  // of the copy kept, as recorded
    };
    struct Pending {
        FilePath copy;
        FileIdentity original;
    };

    RunHistory(const Backup& backup, RunId id, std::string head);
    // Hands the copy to the queue of links, unless the run keeps a copy of
    // that name already. Fails where the copy's folder in the record cannot be made.
    void Queue(const Pending& copy);
    // Takes the oldest link queued; fails naming its copy where it was not made.
    void TakeOldest();
    // Takes every link queued, in order.
    void TakeQueued();
    // The copies queued and not taken are not kept after all.
    void DropQueued();
    // The place of copies of that prefix; places_.size() where there is none yet.
    std::size_t PlaceIndex(const std::string& prefix) const;
    // Makes the run's folders for copies of those sub-folders.
    void MakePlace(const std::vector<std::string>& subFolders, std::string prefix);
    // Adds a line per copy kept, room made for them at once.
    void AddKeptLines(std::string& text) const;

    Backup backup_;
    RunId id_;
    std::string head_;  // the record's lines written at the start
    std::deque<Kept> kept_;  // the last ones queued and not taken yet, as many as queuedCopies_
    std::vector<Place> places_;
    // The copies kept (queued ones too), by place and folded leaf; an entry
    // dropped after a failure may leave its number to another copy.
    FoldedNameIndex keptByName_;
    std::set<std::string> madeFolders_;  // the run's sub-folders made, as the record names them ("units/")
    std::vector<Pending> pending_;  // copies a batch names at its Finish
    std::unique_ptr<LinkQueue> queue_;
    std::deque<std::string> queuedCopies_;  // queued and not taken yet, as a failure names them
};

// Makes the copies of every run whose record does not say they are files of
// their own (a run cut short by a crash, a record of an older version) files
// of their own wherever one is still a live file's. The caller holds the
// folder for changes. Never fails: what cannot be done now is done next time.
void SettleEarlierRuns(const Backup& backup);

// Records a restore of the state before a run ("restore --before N") that has
// copied back what `done` says. Best effort: a restore is not undone for its record.
struct CopiedBack;
void RecordRestore(const Backup& backup, const std::string& kind, const CopiedBack& done);

// Brings the database and route folders back to their state before run id:
// the copies kept by every delete run from the newest down to id are copied
// back in that order, so the oldest copy of each name wins. Every record and
// copy needed is checked first: a gap (a record that cannot be read, a copy
// missing or not what was kept) stops it, naming each, before any change;
// with `partial`, what can be brought back is, and then the Failure names
// the rest. Every file is tried; then a Failure names those not copied back.
// Returns the number of files copied back.
std::size_t RestoreBefore(const Backup& backup, RunId id, bool partial = false, const StopRequests* stops = nullptr);

}  // namespace vardeck
