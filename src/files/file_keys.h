#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_path.h"

namespace vardeck {

// Files known by their folder's number and their folded leaf: a run's tens
// of thousands of files share a few folders, whose paths are kept once.
// Folding is sound because a run refuses folders holding two names that fold
// alike.
class FileKeys {
public:
    struct Key {
        std::uint32_t folder = 0;
        std::string leaf;  // folded
        bool operator==(const Key&) const = default;
    };
    // Cannot throw, so the tables keep no copy of each key's hash: tens of
    // thousands of keys, a node eight bytes smaller each.
    struct Hash {
        std::size_t operator()(const Key& key) const noexcept;
    };

    // Adds the folder where it is new.
    std::uint32_t FolderIndexOf(const FolderPath& folder);
    Key KeyOf(const FilePath& file);
    // Without adding its folder: nullopt where no file of the folder was met.
    std::optional<Key> FoundKeyOf(const FilePath& file) const;
    const FolderPath& Folder(std::uint32_t index) const { return folders_[index]; }

    // What tells folders apart: the base made normal, and the sub-folders
    // folded, as the file system resolves them without regard to case.
    static std::string FolderKeyOf(const FolderPath& folder);

private:

    std::vector<FolderPath> folders_;
    std::unordered_map<std::string, std::uint32_t> folderIndexes_;  // by folded folder key
};

}  // namespace vardeck
