/*
 * Names a file or folder by putting a prefix for its base in front of its displayed path.
 */
#include "inspect/problem.h"

namespace vardeck {
namespace {

std::string BaseOf(const DatabaseFolder& db, const FolderPath& folder) {
    // The route folder is reached through ".." of the database folder.
    const bool beside = !folder.folders.empty() && folder.folders.front() == kParentFolder;
    // Display leaves out the parent step, so the prefix restores it: folders ".." and "divr" on
    // the database base give "../divr".
    if (folder.base.path() == db.path()) return beside ? "../" : "";
    if (folder.base.path() == db.path().parent_path()) return "../";
    return folder.base.string() + "/";
}

}  // namespace

std::string WhereIs(const DatabaseFolder& db, const FilePath& file) { return BaseOf(db, file.folder) + file.Display(); }

std::string WhereIs(const DatabaseFolder& db, const FolderPath& folder) {
    std::string where = BaseOf(db, folder) + folder.Display();
    return where.empty() ? "." : where;
}

}  // namespace vardeck
