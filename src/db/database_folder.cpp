#include "db/database_folder.h"

namespace vardeck {
namespace {

std::filesystem::path Normalised(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) absolute = path;
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute;
}

}  // namespace

DatabaseFolder::DatabaseFolder(FileSystem& fs, const std::filesystem::path& path) : fs_(&fs), path_(Normalised(path)) {}

void DatabaseFolder::MoveTo(const std::filesystem::path& path) { path_ = Normalised(path); }

FolderPath DatabaseFolder::Routes() const { return FolderPath{path_.parent_path(), {"divr"}}; }

}  // namespace vardeck
