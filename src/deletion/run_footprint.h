#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "db/database_folder.h"
#include "db/database_model.h"
#include "db/failure.h"
#include "db/string_list.h"
#include "platform/file_mask.h"
#include "platform/stop_requests.h"

namespace vardeck {

// What the run does to a name of its footprint once the backup holds it.
enum class FootprintChange {
    Deleted,    // the deletion step deletes it
    Rewritten,  // the directory rewrites or the section clean-up may rewrite or delete it
};

// A file, or the files a search finds, that the run may change.
struct FootprintName {
    std::variant<FilePath, FileMask> name;
    FootprintChange change;
};

// The names of one unit, detector, link or section, or the fixed files of
// the database folder, in the order the run copies them.
using FootprintStep = std::vector<FootprintName>;

// A history record that the clean-up dropped, as it was in hist.dir.
struct DroppedHistoryRecord {
    int index;          // in hist.dir as it was when dropped
    int configuration;  // decoded from byte 4
    int slotValue;      // decoded from byte 0
};

// The plan of one deletion run, worked out from the loaded model before it
// starts and only read afterwards: what depends on the selection, and the
// names the run copies into the backup before its first change and then may
// delete or rewrite. The backup step, the deletion, the dry run and the check
// all read this one value, so the files of a run are listed in one place.
struct RunFootprint {
    StringList Selection;        // the units to delete
    StringList DoomedDets;       // owned by a selected unit, in dets.dir order
    StringList DoomedLinks;      // owned by a selected unit, in links.dir order
    StringList TouchedSections;  // with a selected member, in section order
    // The sections left without members once the selected ones are taken out:
    // the clean-up removes them, rewriting the configuration lists, the
    // history and the time-of-day table and deleting their route files.
    StringList sectionsToRemove;

    // The run's steps: the fixed files first, then a step per unit, detector,
    // link and touched section; then, when a section goes, the configuration
    // lists. Each is made from the lists above as it is visited: a run of
    // thousands of units holds none of them.
    std::size_t StepCount() const;
    void ForEachStep(const DatabaseFolder& db, const std::function<void(const FootprintStep&)>& visit) const;
    // The same steps a group at a time, each group of at least `names`
    // names (the last of fewer): a caller that hands a file system the files
    // of several steps before it works on them.
    void ForEachGroupOfSteps(const DatabaseFolder& db, std::size_t names,
                             const std::function<void(std::span<const FootprintStep>)>& visit) const;
    // The route files are known by their heads only: those naming a section
    // to remove are copied too (see RouteFilesToCopy).
    bool RemovesSections() const { return !sectionsToRemove.Empty(); }

    // The run may change the file: it is named, or matched by a search, of
    // the footprint (a route file counts once a section goes).
    bool Touches(const DatabaseFolder& db, const FilePath& file) const;
};

// What the section clean-up of one run did, filled in as it goes, also when it
// stops half-way.
struct RunOutcome {
    StringList removedSections;
    std::vector<DroppedHistoryRecord> droppedHistory;
    std::vector<int> clearedSlots;  // time-of-day slots set to 0, in the order cleared
    // The room a restore of this run and every earlier one not undone would
    // take, and the room free, as the run's last check before its first
    // deletion found them (none where the file system cannot tell).
    struct RoomToUndo {
        std::uint64_t needed = 0;
        std::uint64_t free = 0;
        std::size_t earlierRuns = 0;
    };
    std::optional<RoomToUndo> roomToUndo;
    // The number the run's record took in the history (0: none).
    std::int64_t recordedAs = 0;
    // What stopped the run between two of its changes, if a stop was asked for.
    StopSignal stoppedBy = StopSignal::None;
    // What a restore of the earlier runs not undone would copy back, as the run found them at its start.
    std::vector<std::uint64_t> earlierKeptSizes;
    std::size_t earlierRunsNotUndone = 0;

    // The run loaded hist.dir with `count` records.
    void HistoryLoaded(std::size_t count);
    // The clean-up took record i of the model's history out: what it was.
    DroppedHistoryRecord DropHistoryRecord(std::size_t i, const Record& record);

private:
    std::vector<int> historyIndexes_;  // for each record of the model's history, its place in hist.dir
};

// A run that stopped: its failure's text, and how far it got.
class RunStopped : public Failure {
public:
    // Nothing: it stopped before its first change to the database folder
    // (it may have copied into the backup).
    enum class Changed { Nothing, Something };

    RunStopped(const std::string& text, RunOutcome outcome, Changed changed = Changed::Something,
               std::string staleModel = {})
        : Failure(text), outcome(std::move(outcome)), changed(changed), staleModel(std::move(staleModel)) {}

    RunOutcome outcome;
    Changed changed;
    // Where the folder no longer matched the loaded model, what changed:
    // "The database has changed since it was loaded (units.dir)".
    std::string staleModel;
};

// What depends on the selection in the loaded model, and the names the run
// of it will copy and change.
RunFootprint ResolveDependents(const StringList& selection, const DatabaseModel& model);

}  // namespace vardeck
