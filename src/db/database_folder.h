#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_mask.h"
#include "platform/file_path.h"
#include "platform/file_system.h"

namespace vardeck {

// The database folder the program works in, and the folders named relative to
// it. Nothing changes the process's current directory: every name resolves here.
inline constexpr const char* kDatabaseInUse = "The database folder is in use by another run of Vardeck-Delete";

class DatabaseFolder {
public:
    DatabaseFolder(FileSystem& fs, const std::filesystem::path& path);

    // The same folder through another file system (one that stages the
    // changes of a run over this one's, say), sharing its lock.
    DatabaseFolder(const DatabaseFolder& folder, FileSystem& through);

    FileSystem& fs() const { return *fs_; }
    const std::filesystem::path& path() const { return path_.path(); }
    void MoveTo(const std::filesystem::path& path);

    FolderPath Root() const { return FolderPath{path_, {}}; }
    FolderPath Units() const { return Root().Sub("units"); }
    // The route folder "divr" beside the database folder's real place.
    FolderPath Routes() const;

    // Held while a run or a restore changes the folder: a second instance
    // fails at once with kDatabaseInUse instead of replacing backup copies the
    // first one depends on. A command may take it before it loads and keep it
    // for the whole command: taking it again while it is held shares it.
    std::shared_ptr<FolderLock> LockForChanges() const;

    FilePath File(std::string leaf) const { return In(Root(), std::move(leaf)); }
    FilePath UnitFile(std::string leaf) const { return In(Units(), std::move(leaf)); }

private:
    FileSystem* fs_;
    BasePath path_;  // shared by every folder and file named below it
    mutable std::weak_ptr<FolderLock> held_;
};

}  // namespace vardeck
