#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

FolderListing::Type TypeFromStat(int folderFd, const std::string& name) {
    struct stat st {};
    if (folderFd < 0 || fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FolderListing::Type::Other;
    if (S_ISREG(st.st_mode)) return FolderListing::Type::Regular;
    if (S_ISDIR(st.st_mode)) return FolderListing::Type::Folder;
    return FolderListing::Type::Other;
}

}  // namespace

std::optional<FolderListing> FolderListing::Read(int folderFd, int* error) {
    // A descriptor of its own for the listing, which closedir closes.
    const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        *error = errno;
        if (fd >= 0) close(fd);
        return std::nullopt;
    }
    FolderListing listing;
    for (;;) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry) break;
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        listing.Append(name, TypeFromDirent(entry->d_type));
    }
    // A listing cut short would make files look missing; treat it as unreadable.
    const int readError = errno;
    closedir(dir);
    if (readError != 0) {
        *error = readError;
        return std::nullopt;
    }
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

std::vector<std::size_t> FolderListing::WithFoldedPrefix(const std::string& foldedPrefix) const {
    std::vector<std::size_t> indexes;
    for (auto it = byFoldedName_.lower_bound(foldedPrefix);
         it != byFoldedName_.end() && it->first.compare(0, foldedPrefix.size(), foldedPrefix) == 0; ++it)
        indexes.push_back(it->second);
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

bool FolderListing::IsRegular(Entry& entry, int folderFd) {
    if (entry.type == Type::Unknown) entry.type = TypeFromStat(folderFd, entry.name);
    return entry.type == Type::Regular;
}

std::vector<std::string> FolderListing::Matching(const NamePattern& pattern, int folderFd) {
    if (pattern.MatchesNothing()) return {};
    std::vector<std::string> names;
    for (std::size_t index : WithFoldedPrefix(pattern.FoldedPrefix())) {
        Entry& entry = entries_[index];
        if (entry.name.front() == '.' || !pattern.Matches(entry.name)) continue;
        if (IsRegular(entry, folderFd)) names.push_back(entry.name);
    }
    return names;
}

std::vector<std::string> FolderListing::RegularFilesStartingWith(const std::string& prefix, int folderFd) {
    std::vector<std::string> names;
    for (std::size_t index : WithFoldedPrefix(FoldCase(prefix))) {
        Entry& entry = entries_[index];
        if (entry.name.starts_with(prefix) && IsRegular(entry, folderFd)) names.push_back(entry.name);
    }
    return names;
}

void FolderListing::Append(const std::string& name, Type type) {
    entries_.push_back({name, type});
    byFoldedName_.emplace(FoldCase(name), entries_.size() - 1);
}

void FolderListing::Added(const std::string& name, Type type) {
    auto [first, last] = byFoldedName_.equal_range(FoldCase(name));
    for (auto it = first; it != last; ++it) {
        if (entries_[it->second].name == name) {
            entries_[it->second].type = type;
            return;
        }
    }
    Append(name, type);
}

void FolderListing::Removed(const std::string& exactName) {
    auto [first, last] = byFoldedName_.equal_range(FoldCase(exactName));
    for (auto it = first; it != last; ++it) {
        if (entries_[it->second].name == exactName) {
            byFoldedName_.erase(it);
            return;
        }
    }
}

}  // namespace vardeck
