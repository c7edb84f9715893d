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
// out the run's footprint (ResolveDependents), backs it up, deletes the
// units' files, rewrites the four directories and cleans up the touched
// sections. `run` is filled as the run goes, also when it stops half-way.
// The one way to start a deletion.
void DeleteUnits(const StringList& selection, Workspace& ws, RunFootprint& run);

// The run itself, on a footprint ResolveDependents made from the loaded model.
void RunDeletion(RunFootprint& run, Workspace& ws);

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
// Both record what they do in the run under way (ws.run), if any.
void RemoveSection(Workspace& ws, CleanupRun& run, const std::string& section);
void DropConfig(Workspace& ws, std::int32_t configuration);

}  // namespace vardeck
