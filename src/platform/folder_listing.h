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

    // Reads the folder; nullopt when it cannot be opened.
    static std::optional<FolderListing> Read(const std::string& folderPath);

    // The first entry (in listing order) whose name equals the given one
    // without regard to letter case.
    std::optional<std::string> FindIgnoringCase(const std::string& name) const;
    std::optional<Type> TypeOf(const std::string& exactName) const;

    // Names of the matching entries, in listing order; types resolved with lstat where unknown.
    std::vector<std::string> Matching(const NamePattern& pattern, const std::string& folderPath);

    void Added(const std::string& name, Type type);
    void Removed(const std::string& exactName);

private:
    struct Entry {
        std::string name;
        Type type;
        bool present;
    };
    std::vector<Entry> entries_;
    std::multimap<std::string, std::size_t> byFoldedName_;
};

}  // namespace vardeck
