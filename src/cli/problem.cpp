/*
 * Names a file or folder as seen from the database folder: with no prefix inside it, with "../"
 * from its parent, and otherwise with the whole base path.
 */
#include "cli/problem.h"

namespace vardeck::cli {
namespace {

std::string BaseOf(const DatabaseFolder& db, const FolderPath& folder) {
    if (folder.base == db.path()) return {};
    if (folder.base == db.path().parent_path()) return "../";
    return folder.base.string() + "/";
}

}  // namespace

std::string WhereIs(const DatabaseFolder& db, const FilePath& file) { return BaseOf(db, file.folder) + file.Display(); }

std::string WhereIs(const DatabaseFolder& db, const FolderPath& folder) {
    std::string where = BaseOf(db, folder) + folder.Display();
    // The database folder itself yields an empty text, so "." stands for it.
    return where.empty() ? "." : where;
}

}  // namespace vardeck::cli
