/*
 * Reads a folder's names into a listing in one pass, and supplies a lookup that asks the system
 * for the type of a single name. Types come from the directory entries where the file system gives
 * them; otherwise they stay Unknown.
 */
#include "platform/posix/posix_folder_reading.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vardeck::posix {
namespace {

FolderListing::Type TypeFromDirent(unsigned char type) {
    switch (type) {
        case DT_REG: return FolderListing::Type::Regular;
        case DT_DIR: return FolderListing::Type::Folder;
        case DT_UNKNOWN: return FolderListing::Type::Unknown;
        default: return FolderListing::Type::Other;
    }
}

}  // namespace

// The lookup holds only the descriptor's number, so the folder must stay open as long as the
// lookup is used. A link is not followed and counts as Other, as does a name whose status can't be
// read.
FolderListing::TypeLookup TypesIn(int folderFd) {
    return [folderFd](std::string_view name) {
        struct stat st {};
        if (folderFd < 0 || fstatat(folderFd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return FolderListing::Type::Other;
        if (S_ISREG(st.st_mode)) return FolderListing::Type::Regular;
        if (S_ISDIR(st.st_mode)) return FolderListing::Type::Folder;
        return FolderListing::Type::Other;
    };
}

std::optional<FolderListing> ReadFolderListing(int folderFd, int* error) {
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
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        listing.Listed(name, TypeFromDirent(entry->d_type));
    }
    // A listing cut short would make files look missing; treat it as unreadable.
    const int readError = errno;
    // closedir may change errno, hence the copy taken before it.
    closedir(dir);
    if (readError != 0) {
        *error = readError;
        return std::nullopt;
    }
    listing.Indexed();
    return listing;
}

}  // namespace vardeck::posix
