#pragma once

#include <cstdint>
#include <string>

#include "deletion/configuration_lists.h"
#include "deletion/route_files.h"
#include "deletion/workspace.h"
#include "files/backup.h"

namespace vardeck {

// Fills DoomedDets, DoomedLinks and TouchedSections for the selection.
void ResolveDependents(const StringList& selection, Workspace& ws);

// Backs up, deletes the units' files, rewrites the four directories and cleans
// up the touched sections. ResolveDependents must have run on the same selection.
void RunDeletion(const StringList& selection, Workspace& ws);

void RewriteUnitsDir(Workspace& ws);   // "Units.dir"
void RewriteDetsDir(Workspace& ws);    // "Dets.dir"
void RewriteLinksDir(Workspace& ws);   // "Links.dir"
void RewriteStructDir(Workspace& ws);  // "EStruct.dir"

// What one run's clean-up carries from one section to the next.
struct CleanupRun {
    FoldedTextSet selected;  // the units being deleted
    FirstCopies copiedLists;
    ConfigurationLists lists;
    RouteFiles routes;
};

void UpdateSections(Workspace& ws, CleanupRun& run);
void RemoveSection(Workspace& ws, CleanupRun& run, const std::string& section);
void DropConfig(Workspace& ws, std::int32_t configuration);

}  // namespace vardeck
