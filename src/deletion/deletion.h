#pragma once

#include <cstdint>
#include <string>

#include "deletion/configuration_lists.h"
#include "deletion/route_files.h"
#include "deletion/run_footprint.h"
#include "deletion/progress_sink.h"
#include "deletion/run_context.h"
#include "deletion/workspace.h"
#include "files/backup.h"

namespace vardeck {

// Deletes the selected units with everything that depends on them: works
// out the run's plan (ResolveDependents), backs it up, deletes the units'
// files, rewrites the four directories and cleans up the touched sections.
// A failure stops it as a RunStopped, which tells how far it got. The one way
// to start a deletion.
RunOutcome DeleteUnits(const StringList& selection, Workspace& ws);
RunOutcome DeleteUnits(const StringList& selection, Workspace& ws, ProgressSink& progress);

// The run itself, on the plan ResolveDependents made from the loaded model:
// holds the folder, checks that the model is current, makes the run's record
// in the history and its context, and carries the run out.
// A stop asked for through `stops` ends it between two changes, its outcome saying by what.
RunOutcome RunDeletion(const RunFootprint& plan, Workspace& ws, ProgressSink& progress, const StopRequests& stops);
RunOutcome RunDeletion(const RunFootprint& plan, Workspace& ws);

// Before a run's first copy: removes the temporaries a crash may have left
// where a run writes.
void RemoveLeftoversOfACrash(const Workspace& ws);
// What a restore of the runs not undone before this one would copy back, for
// the run's room check.
void FindEarlierRunsToUndo(const Workspace& ws, RunOutcome& outcome);
// Then readies the folder for a run of the plan: stops at two names of the run
// that differ only in letter case (or a folder that cannot be listed), and
// makes the backup folders.
void ReadyForRun(const RunFootprint& plan, const Workspace& ws);
// The run's own steps on its context, once the folder is ready: backs up the
// whole footprint, deletes the units', detectors' and links' files, rewrites
// the directories and cleans up the sections. The dry run takes them too.
void BackUpDeleteAndRewrite(RunContext& run);

// The steps of the run, each on its context.
void RewriteUnitsDir(RunContext& run);   // "Units.dir"
void RewriteDetsDir(RunContext& run);    // "Dets.dir"
void RewriteLinksDir(RunContext& run);   // "Links.dir"
void RewriteStructDir(RunContext& run);  // "EStruct.dir"

// What one run's clean-up carries from one section to the next.
struct CleanupRun {
    FoldedTextSet selected;  // the units being deleted
    // Configuration lists and route files the backup holds already: the
    // run's backup copies them all, but a file that was not there when it
    // began is copied when the clean-up meets it.
    FirstCopies copied;
    ConfigurationLists lists;
    RouteFiles routes;
};

// Each records what it does in the run's outcome.
void UpdateSections(RunContext& run, CleanupRun& cleanup);
void RemoveSection(RunContext& run, CleanupRun& cleanup, const std::string& section);
void DropConfig(RunContext& run, std::int32_t configuration);

}  // namespace vardeck
