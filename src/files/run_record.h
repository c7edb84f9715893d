#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/backup.h"
#include "platform/file_path.h"

namespace vardeck {

// Runs are numbered from 1 up; a record's name is its number ("000012.run").
// Numbers beyond kLargestRunId name no record, so that none can overflow.
using RunId = std::int64_t;
constexpr RunId kLargestRunId = 999'999'999'999;

// A copy a run kept, as its record lists it: its name below the run's folder
// ("units.dir", "units/int00012.unt", "divr/div00001.rte") and what it was
// when the run's backup was secured.
struct KeptCopy {
    std::string name;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
};

// One run as the history records it.
struct RunRecord {
    RunId id = 0;
    std::string kind;     // "delete", "restore --before N" or "forget --before N"
    std::string started;  // UTC
    std::string ended;    // empty: the run was cut short
    std::string user;
    std::string host;
    std::vector<std::string> units;  // in printable form
    std::string outcome;             // "done" or the failure text; empty when cut short
    std::size_t copied = 0;          // copies the history keeps for this run
    std::size_t deleted = 0;
    std::size_t rewritten = 0;
    std::size_t restored = 0;        // files a restore copied back
    std::vector<std::string> files;  // "copied NAME", "deleted NAME", "rewritten NAME" as recorded
    std::vector<KeptCopy> kept;      // listed once the run's backup was secured
    bool listsKept = false;          // the record lists what the run kept (and so what it may have changed)
    bool apart = false;              // every copy it kept is a file of its own
    bool forgotten = false;          // `history forget` let its kept copies go
    // Why the record, or what it lists, cannot be trusted to undo the run:
    // empty when it can. The first reason, as a user reads it.
    std::string damage;

    bool Interrupted() const { return ended.empty(); }
    bool Damaged() const { return !damage.empty(); }
    // A run whose copies a restore of the state before it needs: a delete
    // run, or one whose record cannot tell what it was.
    bool Undoable() const { return !forgotten && (kind == "delete" || (Damaged() && kind.empty())); }
};

// The names of the history.
std::string IdText(RunId id);
FilePath RecordFile(const Backup& backup, RunId id);
FolderPath RunFolder(const Backup& backup, RunId id);

// The lines of a record: "key value", the value in printable form.
std::string RecordLine(const std::string& key, const std::string& value);
// The first lines of a record of a run of that kind, started now.
std::string RecordHead(const std::string& kind, const std::vector<std::string>& units);
// Writes a whole record, its last line saying it is whole (added to the text
// taken, not to a copy: a run's record holds a line per file it copied).
IoStatus WriteRecord(FileSystem& fs, const FilePath& record, std::string text);

// Adds the lines at the end of a whole record (before its last line).
IoStatus AddToRecord(FileSystem& fs, const Backup& backup, RunId id, const std::string& lines);

// The number the next run takes; a Failure when the history has none left.
RunId NextRunId(FileSystem& fs, const Backup& backup);

// What reading the history checks besides the records themselves.
enum class Verify { RecordsOnly, KeptCopies };

// Every recorded run, newest first: each record that is there, and each run
// folder whose record is not a readable file (damaged). With
// Verify::KeptCopies, a run whose folder, or a copy it lists, is missing or
// is not what was kept is damaged too.
std::vector<RunRecord> ReadHistory(const Backup& backup, Verify verify = Verify::RecordsOnly);

// What a restore of the runs not undone would copy back: the size of the
// largest copy of each name they kept, and how many runs that is.
struct KeptToUndo {
    std::vector<std::uint64_t> sizes;
    std::size_t runs = 0;
};
KeptToUndo KeptByRunsNotUndone(const std::vector<RunRecord>& runs);

// Each reason why the run's copies cannot bring back what it found, as a user
// reads it: its record's damage, its folder missing, each copy it lists that
// is missing or not what was kept (the name of each such copy in
// `leftOut`, as the record lists it).
std::vector<std::string> ProblemsOf(FileSystem& fs, const Backup& backup, const RunRecord& record,
                                    std::vector<std::string>* leftOut = nullptr);

}  // namespace vardeck
