#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/name_pattern.h"

namespace vardeck {

// One folder's entries in the order the file system listed them, with a
// case-folded index, so that a folder is read once per command however many
// names are resolved or searched in it. The program's own creations and
// deletions are applied to it as they happen.
class FolderListing {
public:
    enum class Type : char { Regular, Folder, Other, Unknown };

    // Reads the folder; nullopt when it cannot be read.
    static std::optional<FolderListing> Read(const std::string& folderPath);

    // The first entry (in listing order) whose name equals the given one
    // without regard to letter case.
    std::optional<std::string> FindIgnoringCase(const std::string& name) const;
    std::optional<Type> TypeOf(const std::string& exactName) const;

    // Names of the ordinary files (regular, not beginning with ".") that match,
    // in listing order; types are resolved with lstat where readdir left them unknown.
    std::vector<std::string> Matching(const NamePattern& pattern, const std::string& folderPath);

    // Names of the regular files that begin with the prefix (letter case
    // counts), hidden ones included.
    std::vector<std::string> RegularFilesStartingWith(const std::string& prefix, const std::string& folderPath);

    // A new name goes to the end of the listing; a name already listed keeps
    // its place and takes the new type (a symlink replaced by a file).
    void Added(const std::string& name, Type type);
    void Removed(const std::string& exactName);

private:
    struct Entry {
        std::string name;
        Type type;
    };

    void Append(const std::string& name, Type type);
    // Indexes of the entries whose folded names begin with the folded prefix, in listing order.
    std::vector<std::size_t> WithFoldedPrefix(const std::string& foldedPrefix) const;
    bool IsRegular(Entry& entry, const std::string& folderPath);

    std::vector<Entry> entries_;  // removed entries stay here, unindexed
    std::multimap<std::string, std::size_t> byFoldedName_;
};

}  // namespace vardeck
