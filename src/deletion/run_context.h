#pragma once

#include "db/database_folder.h"
#include "db/database_model.h"
#include "db/message_sink.h"
#include "deletion/progress_sink.h"
#include "deletion/run_footprint.h"
#include "deletion/workspace.h"
#include "files/backup.h"
#include "files/copied_files.h"
#include "files/run_recorder.h"
#include "files/stop_point.h"
#include "platform/stop_requests.h"

namespace vardeck {

// What one deletion run uses, made by the run (RunDeletion, or the dry run)
// for itself and handed to each of its steps: the database folder through
// the file system the step works with (its staged changes, later in the run),
// the model it edits, the plan it follows, what it copied (and so may change),
// where it keeps its copies and tells its end, where progress goes, and what
// it did so far.
struct RunContext {
    const DatabaseFolder& database;
    DatabaseModel& model;
    MessageSink& messages;
    const RunFootprint& plan;
    CopiedFiles& copies;
    RunRecorder& history;
    ProgressSink& progress;
    const StopRequests& stops;  // asked between two changes whether to stop there
    RunOutcome& outcome;
    // How the room check counts the run's own copies: a run's copies that are
    // files of their own took their room when made, so only its second names
    // count; a prediction made no copy on disk, so every one counts.
    enum class CopiesCount { SecondNames, Every };
    CopiesCount roomOfCopies = CopiesCount::SecondNames;
    // Whether the run works through the units', detectors' and links' own
    // files, which it only copies and then deletes. A prediction for a run
    // about to start leaves them out but for their room in the backup: what
    // keeps one from being copied stops that run at its backup, before its
    // first change, and the rest of the run reads and writes none of them.
    enum class OwnFiles { Worked, LeftOut };
    OwnFiles ownFiles = OwnFiles::Worked;

    FileSystem& fs() const { return database.fs(); }
    Backup backup() const { return Backup{database}; }
    // What the run makes of each copy it puts into the backup.
    RunCopies Copies() const { return {copies, history}; }
    // The same run working through `staged`, the same folder through another file system.
    RunContext Through(const DatabaseFolder& staged) const {
        return {staged, model, messages, plan, copies, history, progress, stops, outcome, roomOfCopies, ownFiles};
    }
};

// Stops the run here when a stop was asked for (StopAsked); the outcome says by what.
inline void StopIfAsked(const StopRequests& stops, RunOutcome& outcome) {
    if (const StopSignal signal = stops.Requested(); signal != StopSignal::None) {
        outcome.stoppedBy = signal;
        throw StopAsked(signal);
    }
}
inline void StopIfAsked(const RunContext& run) { StopIfAsked(run.stops, run.outcome); }

}  // namespace vardeck
