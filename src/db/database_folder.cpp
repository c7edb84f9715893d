#include "db/database_folder.h"

#include "db/failure.h"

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

DatabaseFolder::DatabaseFolder(const DatabaseFolder& folder, FileSystem& through)
    : fs_(&through), path_(folder.path_), held_(folder.held_) {}

void DatabaseFolder::MoveTo(const std::filesystem::path& path) {
    path_ = Normalised(path);
    held_.reset();
}

std::shared_ptr<FolderLock> DatabaseFolder::LockForChanges() const {
    if (std::shared_ptr<FolderLock> held = held_.lock()) return held;
    std::unique_ptr<FolderLock> lock;
    const IoStatus status = fs_->LockFolder(Root(), &lock);
    if (status.Is(IoCondition::Locked)) throw Failure(kDatabaseInUse);
    // Any other failure to lock is no sign of another instance; the run's own
    // opens report what is wrong with the folder.
    std::shared_ptr<FolderLock> shared = std::move(lock);
    held_ = shared;
    return shared;
}

// Through ".." of the folder actually opened: a database reached through a
// link uses the route folder beside its real place, whatever the path says.
FolderPath DatabaseFolder::Routes() const { return Root().Sub(kParentFolder).Sub("divr"); }

}  // namespace vardeck
