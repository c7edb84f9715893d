#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vardeck {

// Among the sub-folders of a FolderPath: the parent of the folder actually
// reached, not of its path. No name can be it, since it holds a NUL byte.
inline const std::string kParentFolder("\0..", 3);

// The base path the user chose, shared by every folder and file below it: a
// run names tens of thousands of files, and a copy of one costs no parse.
class BasePath {
public:
    BasePath() : BasePath(std::filesystem::path()) {}
    BasePath(std::filesystem::path path);  // NOLINT(google-explicit-constructor): a path is a base path

    operator const std::filesystem::path&() const { return shared_->path; }  // NOLINT(google-explicit-constructor)
    const std::filesystem::path& path() const { return shared_->path; }
    bool empty() const { return shared_->path.empty(); }
    std::string string() const { return shared_->path.string(); }
    // The path made lexically normal, worked out once.
    const std::string& normal() const { return shared_->normal; }

private:
    struct Shared {
        std::filesystem::path path;
        std::string normal;
    };
    std::shared_ptr<const Shared> shared_;
};

// A folder given by a base path the user chose (taken as is) and the program's
// own sub-folder names below it, each resolved without regard to letter case.
struct FolderPath {
    BasePath base;
    std::vector<std::string> folders;

    FolderPath Sub(std::string name) const;

    // The sub-folders joined by "/" (empty for the base folder itself).
    std::string Display() const;
    // What a message calls the folder: Display(), or the base folder's own name.
    std::string Name() const;
};

// One file inside a folder. The leaf is a single name component; text that came
// from data files may be part of it, so it never acts as a separator.
struct FilePath {
    FolderPath folder;
    std::string leaf;

    // What a user reads in a message: the sub-folders and the leaf joined by "/".
    std::string Display() const;
};

FilePath In(const FolderPath& folder, std::string leaf);

// A leaf that cannot name a file in its folder: empty, "." or "..", or holding
// "/", "\" or a NUL byte. Such a name is treated as missing everywhere.
bool IsUnsafeComponent(std::string_view name);

}  // namespace vardeck
