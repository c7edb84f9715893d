#include <cerrno>
#include <string>

#include "db/failure.h"
#include "db/names.h"
#include "deletion/deletion.h"
#include "files/list_helpers.h"

namespace vardeck {
namespace {

// The route folder must be there to be worked in; the failure reads as the
// platform's input/output error.
void CheckRouteFolder(const Workspace& ws) {
    FileSystem& fs = ws.fs();
    const FolderPath routes = ws.database.Routes();
    if (fs.FolderExists(routes)) return;
    FolderPath parent = routes;
    parent.folders.pop_back();
    const FilePath asFile = In(parent, routes.folders.back());
    const int error = fs.FileExists(asFile) ? ENOTDIR : ENOENT;
    throw Failure("I/O error " + std::to_string(error));
}

}  // namespace

void RemoveSection(Workspace& ws, CleanupRun& run, const std::string& section) {
    FileSystem& fs = ws.fs();
    const DatabaseFolder& db = ws.database;
    if (ws.outcome && ws.outcome->removedSections.IndexOf(section) < 0) ws.outcome->removedSections.Add(section);

    // All of these were copied into the backup before the run deleted anything.
    DeleteMatching(fs, names::SectionHistoryFiles(db, section), ws.copies);
    DeleteOne(fs, names::SectionMemberFile(db, section), ws.copies);
    DeleteMatching(fs, names::SectionValueFiles(db, section), ws.copies);
    DeleteOne(fs, names::SectionTableFile(db, section), ws.copies);

    run.lists.RemoveSection(ws, run.copied, section);

    CheckRouteFolder(ws);
    run.routes.RemoveRoutesOf(ws, run.copied, section);
}

}  // namespace vardeck
