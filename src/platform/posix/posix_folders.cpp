// How PosixFileSystem finds its way: each folder opened once per command and
// kept by its descriptor, names resolved in it without regard to letter case,
// and the names of its own temporary files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_folder_reading.h"
#include "platform/text_case.h"

namespace vardeck {

using posix::Descriptor;

namespace {

// The key doubles as the path FolderOf opens, so an empty base must become "." here: open would
// refuse an empty path.
std::string BaseKey(const FolderPath& folder) { return folder.base.empty() ? std::string(".") : folder.base.string(); }

// Open reports a link or a folder at the name as no file at all.
int OpenError(int error) { return error == ELOOP || error == EISDIR ? ENOENT : error; }

}  // namespace

// Never opens anything: nullptr means that FolderOf has not reached the folder under this key yet.
PosixFileSystem::Folder* PosixFileSystem::Known(const std::string& key) {
    auto found = folders_.find(key);
    return found == folders_.end() ? nullptr : &found->second;
}

// Walks from the base down one component at a time and keeps a Folder for each prefix, so a second
// path through the same folders opens only what is new. On failure it returns nullptr with *error
// set, and the prefixes opened so far stay in folders_. On success *error is left alone.
PosixFileSystem::Folder* PosixFileSystem::FolderOf(const FolderPath& folder, int* error) {
    std::string key = BaseKey(folder);
    Folder* current = Known(key);
    // O_PATH gives a descriptor that serves as a starting point for the *at calls but cannot
    // itself be read from.
    if (!current) {
        // The folder the user chose may be reached through a link: opened by its path, once.
        Descriptor fd(open(key.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() < 0) {
            *error = errno;
            return nullptr;
        }
        // The descriptor is shared because LookupForThread and changedFolders_ hold on to it as
        // well.
        current = &folders_.emplace(key, Folder{key, std::make_shared<Descriptor>(std::move(fd)), {}}).first->second;
    }
    for (const auto& component : folder.folders) {
        // The key takes the folded name, so paths that differ only in letter case share one Folder
        // and one listing.
        const std::string subKey = key + "/" + FoldCase(component);
        Folder* sub = Known(subKey);
        if (!sub) {
            Descriptor fd;
            // The parent is taken from the folder actually open: where the base was reached
            // through a link, ".." leads to the parent of the link's target.
            if (component == kParentFolder) {
                fd = Descriptor(openat(current->fdNumber(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            } else {
                if (IsUnsafeComponent(component)) {
                    *error = ENOENT;
                    return nullptr;
                }
                const Entry entry = LookUp(*current, component);
                // LookUp does not follow links, so a link to a folder fails S_ISDIR and counts as
                // missing.
                if (!entry.exists || !S_ISDIR(entry.st.st_mode)) {
                    *error = ENOENT;
                    return nullptr;
                }
                fd = Descriptor(
                    openat(current->fdNumber(), entry.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            }
            if (fd.get() < 0) {
                // Swapped for a link (or a file) since it was looked up: no folder.
                *error = errno == ENOTDIR || errno == ELOOP ? ENOENT : errno;
                return nullptr;
            }
            sub = &folders_.emplace(subKey, Folder{subKey, std::make_shared<Descriptor>(std::move(fd)), {}})
                       .first->second;
        }
        key = subKey;
        current = sub;
    }
    return current;
}

// Read at the first need and then kept; NoteCreated and NoteRemoved carry later changes into it. A
// failed read stores nothing, so the next call tries again.
FolderListing* PosixFileSystem::ListingOf(Folder& folder, int* error) {
    if (!folder.listing) folder.listing = posix::ReadFolderListing(folder.fdNumber(), error);
    return folder.listing ? &*folder.listing : nullptr;
}

// An exact spelling wins over one in another letter case: with both "A.txt" and "a.txt" listed,
// each is its own guess. Without a listing, or without a match, the guess is the leaf itself.
std::string PosixFileSystem::FirstGuess(const Folder& folder, const std::string& leaf) const {
    if (!folder.listing || folder.listing->TypeOf(leaf)) return leaf;
    return folder.listing->FindIgnoringCase(leaf).value_or(leaf);
}

// A listing that has the name in no letter case settles the matter without a status call. Any
// other answer goes to LookUp, since an entry from Listed carries no more than a file type.
PosixFileSystem::Entry PosixFileSystem::LookUpTarget(Folder& folder, const std::string& leaf) {
    const std::optional<Entry> listed = Listed(folder, leaf);
    return listed && !listed->exists ? *listed : LookUp(folder, leaf);
}

// Must run on the thread that owns folders_. The result is a share in the descriptor and a name,
// so a worker can use it without touching the folder or its listing. An empty result tells the
// worker to skip the file.
PosixFileSystem::ThreadLookup PosixFileSystem::LookupForThread(const FilePath& file) {
    int error = 0;
    Folder* folder = FolderOf(file.folder, &error);
    if (!folder || IsUnsafeComponent(file.leaf)) return {};
    return {folder->fd, FirstGuess(*folder, file.leaf)};
}

// Tries the listed spelling, then the exact one, then a search of the listing. Asked for
// "CLIP.MP4" where the disk has "clip.mp4" and nothing is listed yet, the exact try fails, the
// listing is read, and the entry comes back named "clip.mp4".
PosixFileSystem::Entry PosixFileSystem::LookUp(Folder& folder, const std::string& leaf) {
    const int fd = folder.fdNumber();
    if (std::string guess = FirstGuess(folder, leaf); guess != leaf) {
        Entry entry{guess};
        if (fstatat(fd, guess.c_str(), &entry.st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.exists = true;
            return entry;
        }
    }
    // A listed spelling may have gone since the listing was read, so a failed guess still leads to
    // the exact name.
    Entry entry{leaf};
    if (fstatat(fd, leaf.c_str(), &entry.st, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.exists = true;
        return entry;
    }
    int error = 0;
    FolderListing* listing = ListingOf(folder, &error);
    auto other = listing ? listing->FindIgnoringCase(leaf) : std::nullopt;
    // A match equal to the leaf was already tried above.
    if (other && *other != leaf) {
        entry.name = *other;
        entry.exists = fstatat(fd, other->c_str(), &entry.st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    return entry;
}

// Three answers: nullopt when the listing cannot tell (not read, another letter case, or not a
// regular file), an entry with exists false when no spelling matches, and an existing entry for a
// regular file of exactly this name.
std::optional<PosixFileSystem::Entry> PosixFileSystem::Listed(const Folder& folder, const std::string& leaf) const {
    if (!folder.listing) return std::nullopt;
    const std::optional<std::string> name = folder.listing->FindIgnoringCase(leaf);
    if (!name) return Entry{leaf};
    if (*name != leaf || folder.listing->TypeOf(leaf) != FolderListing::Type::Regular) return std::nullopt;
    Entry entry{leaf, true};
    // Only the file type is filled in; size, inode and times must come from a status call.
    entry.st.st_mode = S_IFREG;
    return entry;
}

// Returns a descriptor, or the errno negated so that the sign tells them apart. The spellings are
// tried in LookUp's order, but only ENOENT moves on to the next. *actualName counts only on
// success.
int PosixFileSystem::OpenResolved(Folder& folder, const std::string& leaf, int flags, std::string* actualName) {
    const int dir = folder.fdNumber();
    flags |= O_NOFOLLOW | O_CLOEXEC;
    if (std::string guess = FirstGuess(folder, leaf); guess != leaf) {
        int fd = openat(dir, guess.c_str(), flags);
        if (fd >= 0) {
            *actualName = std::move(guess);
            return fd;
        }
        // A link under the guessed name ends the search here: ELOOP becomes -ENOENT and no other
        // spelling is tried.
        if (errno != ENOENT) return -OpenError(errno);
    }
    *actualName = leaf;
    int fd = openat(dir, leaf.c_str(), flags);
    if (fd >= 0) return fd;
    if (errno != ENOENT) return -OpenError(errno);
    int error = 0;
    FolderListing* listing = ListingOf(folder, &error);
    auto name = listing ? listing->FindIgnoringCase(leaf) : std::nullopt;
    if (!name || *name == leaf) return -ENOENT;
    *actualName = *name;
    fd = openat(dir, name->c_str(), flags);
    return fd >= 0 ? fd : -OpenError(errno);
}


// O_EXCL makes a taken name fail with EEXIST instead of opening another's file, and only that
// error draws a new random name.
int PosixFileSystem::CreateTemporary(Folder& folder, std::string* temporaryName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName(random_());
        int fd = openat(folder.fdNumber(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *temporaryName = std::move(name);
            return fd;
        }
        if (errno != EEXIST) return -errno;
    }
    return -EEXIST;
}

int PosixFileSystem::LinkOpenFile(Folder& folder, int fd, const std::string& name) {
    // Through the descriptor: the file linked is the one opened and locked,
    // even if its name was taken by another file since.
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is itself a link, so without AT_SYMLINK_FOLLOW linkat would not reach the
    // open file. An existing name is not replaced but gives EEXIST.
    return linkat(AT_FDCWD, opened.c_str(), folder.fdNumber(), name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// On entry *st describes the file expected at the leaf; on success it is the status after linking,
// as the new link changes the link count and status time.
bool PosixFileSystem::LinkByName(Folder& folder, const std::string& name, const Folder& from, const std::string& leaf,
                                 struct stat* st) {
    const int dir = folder.fdNumber();
    if (linkat(from.fdNumber(), leaf.c_str(), dir, name.c_str(), 0) != 0) return false;
    struct stat linked {};
    if (fstatat(dir, name.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0 && linked.st_dev == st->st_dev &&
        linked.st_ino == st->st_ino) {
        *st = linked;
        return true;
    }
    // The leaf led to another file by the time it was linked, so the new name is taken away again.
    unlinkat(dir, name.c_str(), 0);
    return false;
}

// Returns 0 or a positive errno, unlike CreateTemporary, which has a descriptor to return.
int PosixFileSystem::LinkTemporary(Folder& folder, int fd, std::string* temporaryName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName(random_());
        const int error = LinkOpenFile(folder, fd, name);
        if (error == 0) *temporaryName = std::move(name);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

// For use once the entry exists on disk. A listing not read yet needs no update, since reading it
// later will find the entry.
void PosixFileSystem::NoteCreated(const std::string& folderKey, const std::string& name, FolderListing::Type type) {
    Folder* folder = Known(folderKey);
    if (!folder) return;
    changedFolders_.try_emplace(folderKey, folder->fd);
    if (folder->listing) folder->listing->Added(name, type);
}

// Without this, Listed would go on reporting the removed file as present.
void PosixFileSystem::NoteRemoved(const std::string& folderKey, const std::string& name) {
    Folder* folder = Known(folderKey);
    if (!folder) return;
    changedFolders_.try_emplace(folderKey, folder->fd);
    if (folder->listing) folder->listing->Removed(name);
}

}  // namespace vardeck
