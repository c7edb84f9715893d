#pragma once

#include <cstdint>
#include <string>

#include "deletion/configuration_lists.h"
#include "deletion/route_files.h"
#include "deletion/run_footprint.h"
#include "deletion/workspace.h"
#include "files/backup.h"

namespace vardeck {

// Deletes the selected units with everything that depends on them: works
// out the run's plan (ResolveDependents), backs it up, deletes the units'
// files, rewrites the four directories and cleans up the touched sections.
// A failure stops it as a RunStopped, which tells how far it got. The one way
// to start a deletion.
RunOutcome DeleteUnits(const StringList& selection, Workspace& ws);

// The run itself, on the plan ResolveDependents made from the loaded model.
RunOutcome RunDeletion(const RunFootprint& run, Workspace& ws);

void RewriteUnitsDir(Workspace& ws, const RunFootprint& run);   // "Units.dir"
void RewriteDetsDir(Workspace& ws, const RunFootprint& run);    // "Dets.dir"
void RewriteLinksDir(Workspace& ws, const RunFootprint& run);   // "Links.dir"
void RewriteStructDir(Workspace& ws, const RunFootprint& run);  // "EStruct.dir"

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

void UpdateSections(Workspace& ws, CleanupRun& run, const StringList& touchedSections);
// Both record what they do in the outcome of the run under way (ws.outcome), if any.
void RemoveSection(Workspace& ws, CleanupRun& run, const std::string& section);
void DropConfig(Workspace& ws, std::int32_t configuration);

}  // namespace vardeck
