#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "inspect/collected_messages.h"
#include "inspect/problem.h"
#include "db/string_list.h"
#include "deletion/progress_sink.h"
#include "deletion/run_footprint.h"
#include "deletion/workspace.h"
#include "platform/overlay_file_system.h"

namespace vardeck {

// What `delete` with the same codes would do to the folder. File names are
// as the user names them from the database folder ("units/int00012.unt",
// "restore/dets.dir", "../divr/div00003.rte"), each once, in the order a run
// first reaches them.
struct Plan {
    std::string database;
    StringList units;
    StringList detectors;
    StringList links;
    StringList touchedSections;
    StringList removedSections;
    std::vector<std::string> listsRewritten;  // configuration lists
    std::vector<std::string> listsDeleted;
    std::vector<DroppedHistoryRecord> droppedHistory;  // by their place in hist.dir
    std::vector<int> clearedSlots;  // time-of-day slots that a run sets to 0, in order
    std::vector<std::string> routeFilesDeleted;
    std::vector<std::string> backupCopies;
    std::vector<std::string> filesDeleted;
    std::vector<std::string> filesWritten;
    std::vector<std::string> messages;      // the plain messages delete would print, in order
    std::optional<std::string> stopsWith;   // the last line delete would print when it stops half-way
    std::vector<Problem> otherProblems;     // when it stops: what else in the folder can stop this run
    // The room a restore of this run and the earlier runs not undone would take.
    std::optional<RunOutcome::RoomToUndo> roomToUndo;
};

// How much of the plan the caller reads.
enum class PlanDetail {
    Whole,
    // Whether and where the run stops after its first change, and what
    // depends on the selection, for a run about to start: no lists of files,
    // which for a large run take more memory than the rest, and none of the
    // thousands of files the run only copies and deletes opened (a status
    // call each counts their room to restore). One that cannot be copied
    // (locked, unreadable) stops that run at its backup, before anything
    // changes; what it reads and writes after its first change is predicted
    // as ever.
    WhereItStops,
};

// Runs the core's deletion as a dry run over `real` on a copy of the model of
// a workspace loaded from the real folder; both stay as they are. The run
// records nothing in the history and does not check the folder against the
// model: the run it foretells checks that for itself before any change.
// Progress goes to `progress`, named for a plan.
Plan PredictRun(const Workspace& loaded, FileSystem& real, const StringList& selection, ProgressSink& progress,
                PlanDetail detail = PlanDetail::Whole);

}  // namespace vardeck
