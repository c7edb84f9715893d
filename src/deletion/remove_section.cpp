#include <string>

#include "db/failure.h"
#include "db/names.h"
#include "deletion/deletion.h"
#include "files/list_helpers.h"

namespace vardeck {
namespace {

// The route folder must be there to be worked in; the failure reads as the
// platform's input/output error.
void CheckRouteFolder(const RunContext& run) {
    FileSystem& fs = run.fs();
    const FolderPath routes = run.database.Routes();
    if (fs.FolderExists(routes)) return;
    FolderPath parent = routes;
    parent.folders.pop_back();
    const FilePath asFile = In(parent, routes.folders.back());
    const IoStatus status = IoStatus::Failed(fs.FileExists(asFile) ? IoCondition::NotFolder : IoCondition::NotFound);
    throw Failure("I/O error " + std::to_string(status.code));
}

}  // namespace

void RemoveSection(RunContext& run, CleanupRun& cleanup, const std::string& section) {
    FileSystem& fs = run.fs();
    const DatabaseFolder& db = run.database;
    if (run.outcome.removedSections.IndexOf(section) < 0) run.outcome.removedSections.Add(section);

    // All of these were copied into the backup before the run deleted anything.
    DeleteMatching(fs, names::SectionHistoryFiles(db, section), &run.copies);
    DeleteOne(fs, names::SectionMemberFile(db, section), &run.copies);
    DeleteMatching(fs, names::SectionValueFiles(db, section), &run.copies);
    DeleteOne(fs, names::SectionTableFile(db, section), &run.copies);

    cleanup.lists.RemoveSection(run, cleanup.copied, section);

    CheckRouteFolder(run);
    cleanup.routes.RemoveRoutesOf(run, cleanup.copied, section);
}

}  // namespace vardeck
