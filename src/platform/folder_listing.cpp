#include "platform/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/text_case.h"

namespace vardeck {
namespace {

FolderListing::Type TypeFromDirent(unsigned char type) {
    switch (type) {
        case DT_REG: return FolderListing::Type::Regular;
        case DT_DIR: return FolderListing::Type::Folder;
        case DT_UNKNOWN: return FolderListing::Type::Unknown;
        default: return FolderListing::Type::Other;
    }
}

FolderListing::Type TypeFromStat(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return FolderListing::Type::Other;
    if (S_ISREG(st.st_mode)) return FolderListing::Type::Regular;
    if (S_ISDIR(st.st_mode)) return FolderListing::Type::Folder;
    return FolderListing::Type::Other;
}

}  // namespace

std::optional<FolderListing> FolderListing::Read(const std::string& folderPath) {
    DIR* dir = opendir(folderPath.c_str());
    if (!dir) return std::nullopt;
    FolderListing listing;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        listing.Added(name, TypeFromDirent(entry->d_type));
    }
    closedir(dir);
    return listing;
}

std::optional<std::string> FolderListing::FindIgnoringCase(const std::string& name) const {
    auto [first, last] = byFoldedName_.equal_range(FoldCase(name));
    std::optional<std::size_t> best;
    for (auto it = first; it != last; ++it)
        if (!best || it->second < *best) best = it->second;
    if (!best) return std::nullopt;
    return entries_[*best].name;
}

std::optional<FolderListing::Type> FolderListing::TypeOf(const std::string& exactName) const {
    auto [first, last] = byFoldedName_.equal_range(FoldCase(exactName));
    for (auto it = first; it != last; ++it)
        if (entries_[it->second].name == exactName) return entries_[it->second].type;
    return std::nullopt;
}

std::vector<std::string> FolderListing::Matching(const NamePattern& pattern, const std::string& folderPath) {
    if (pattern.MatchesNothing()) return {};
    const std::string prefix = pattern.FoldedPrefix();
    std::vector<std::size_t> candidates;
    for (auto it = byFoldedName_.lower_bound(prefix);
         it != byFoldedName_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        candidates.push_back(it->second);
    std::sort(candidates.begin(), candidates.end());

    std::vector<std::string> names;
    for (std::size_t index : candidates) {
        Entry& entry = entries_[index];
        if (entry.name.front() == '.' || !pattern.Matches(entry.name)) continue;
        if (entry.type == Type::Unknown) entry.type = TypeFromStat(folderPath + "/" + entry.name);
        if (entry.type == Type::Regular) names.push_back(entry.name);
    }
    return names;
}

void FolderListing::Added(const std::string& name, Type type) {
    entries_.push_back({name, type, true});
    byFoldedName_.emplace(FoldCase(name), entries_.size() - 1);
}

void FolderListing::Removed(const std::string& exactName) {
    auto [first, last] = byFoldedName_.equal_range(FoldCase(exactName));
    for (auto it = first; it != last; ++it) {
        if (entries_[it->second].name == exactName) {
            entries_[it->second].present = false;
            byFoldedName_.erase(it);
            return;
        }
    }
}

}  // namespace vardeck
