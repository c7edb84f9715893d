/*
 * Carries out file operations for callers whose names may differ in letter case from those on
 * disk. Operations on a path first turn the folder into a string with ResolveFolder, then find the
 * last name through LookUp or OpenResolved and check what kind of entry it is. Folder listings and
 * folder descriptors are kept between calls until ForgetListings, so an entry made or removed here
 * has to be passed to NoteCreated or NoteRemoved, or later searches would go by an old listing.
 * This shared state has no lock of its own and is meant for one thread at a time.
 */
#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix_copy_batch.h"

namespace vardeck {
namespace {

using posix::Descriptor;
using posix::Join;
using posix::TryLock;

class PosixReadableFile : public ReadableFile {
public:
    // Size and identity are those of the moment of opening; a file that grows later still reports
    // the old size.
    PosixReadableFile(int fd, const struct stat& st) : fd_(fd), identity_(posix::IdentityOf(st)) {}
    std::uint64_t Size() const override { return identity_.size; }
    FileIdentity Identity() const override { return identity_; }
    // Returns fewer bytes than asked only at the end of the file: with count 10 and reads of 4, 3
    // and 0 bytes the result is 7. An error gives -errno even after some bytes arrived; their
    // number is lost although the file position has moved on.
    long Read(void* buffer, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            ssize_t n = read(fd_.get(), static_cast<char*>(buffer) + done, count - done);
            if (n < 0) {
                // A signal came before any byte was read, so nothing is lost by asking again.
                if (errno == EINTR) continue;
                return -errno;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<long>(done);
    }

private:
    Descriptor fd_;
    FileIdentity identity_;
};

// Open reports a link or a folder at the name as no file at all.
int OpenError(int error) { return error == ELOOP || error == EISDIR ? ENOENT : error; }

}  // namespace

// Seeded anew per object so that two processes writing to one folder rarely draw the same
// temporary names; a clash costs only another attempt in CreateTemporary.
PosixFileSystem::PosixFileSystem() : random_(std::random_device{}()) {}

// The pointer stays good while other listings are added, since an unordered_map does not move its
// elements, but not past ForgetListings. A failed read is not remembered, so the next call tries
// the folder again.
FolderListing* PosixFileSystem::ListingOf(const std::string& folderPath) {
    auto found = listings_.find(folderPath);
    if (found != listings_.end()) return &found->second;
    auto listing = FolderListing::Read(folderPath);
    if (!listing) return nullptr;
    return &listings_.emplace(folderPath, std::move(*listing)).first->second;
}

// Builds the path one component at a time, taking over the spelling found on disk. LookUp does not
// follow links, so a linked folder among the components ends the search. The base is used as
// given, without a look at the disk.
std::optional<std::string> PosixFileSystem::ResolveFolder(const FolderPath& folder) {
    std::string path = folder.base.empty() ? std::string(".") : folder.base.string();
    for (const auto& component : folder.folders) {
        if (IsUnsafeComponent(component)) return std::nullopt;
        Entry entry = LookUp(path, component);
        if (!entry.exists || !S_ISDIR(entry.st.st_mode)) return std::nullopt;
        path = entry.path;
    }
    return path;
}

int PosixFileSystem::OpenIn(const std::string& folderPath, const std::string& name, int flags) {
    auto found = folders_.find(folderPath);
    if (found == folders_.end()) {
        // O_PATH needs no read permission on the folder, and openat can still start from such a
        // descriptor.
        Descriptor folder(open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        // Without a folder descriptor the whole path is tried, so that the caller finds in errno
        // the reason for its own file.
        if (folder.get() < 0) return open(Join(folderPath, name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
        found = folders_.emplace(folderPath, std::move(folder)).first;
    }
    return openat(found->second.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

// Goes by a listing already in memory and reads none itself. If that holds only "readme.txt",
// asking for "README.TXT" gives "readme.txt"; if it holds both, the name asked for stays.
std::string PosixFileSystem::FirstGuess(const std::string& folderPath, const std::string& leaf) const {
    auto found = listings_.find(folderPath);
    if (found == listings_.end() || found->second.TypeOf(leaf)) return leaf;
    return found->second.FindIgnoringCase(leaf).value_or(leaf);
}

// Tries the guess, then the exact name, and reads the folder only when both miss. The details come
// from lstat, so a link shows as a link and fails the callers' tests for a regular file or a
// folder.
PosixFileSystem::Entry PosixFileSystem::LookUp(const std::string& folderPath, const std::string& leaf) {
    if (std::string guess = FirstGuess(folderPath, leaf); guess != leaf) {
        Entry entry{guess, Join(folderPath, guess)};
        if (lstat(entry.path.c_str(), &entry.st) == 0) {
            entry.exists = true;
            return entry;
        }
    }
    Entry entry{leaf, Join(folderPath, leaf)};
    if (lstat(entry.path.c_str(), &entry.st) == 0) {
        entry.exists = true;
        return entry;
    }
    FolderListing* listing = ListingOf(folderPath);
    auto other = listing ? listing->FindIgnoringCase(leaf) : std::nullopt;
    // The exact name has just failed, so only another spelling is worth a second lstat. That call
    // is still needed, as the listing may be older than the disk.
    if (other && *other != leaf) {
        entry.name = *other;
        entry.path = Join(folderPath, *other);
        entry.exists = lstat(entry.path.c_str(), &entry.st) == 0;
    }
    return entry;
}

int PosixFileSystem::OpenResolved(const std::string& folderPath, const std::string& leaf, int flags,
                                  std::string* actualName) {
    if (std::string guess = FirstGuess(folderPath, leaf); guess != leaf) {
        int fd = OpenIn(folderPath, guess, flags);
        if (fd >= 0) {
            *actualName = std::move(guess);
            return fd;
        }
        // Only a missing entry lets the search go on. The test is on the raw errno, before
        // OpenError: a link at the guess gives ELOOP, ends the search here and is then reported as
        // -ENOENT.
        if (errno != ENOENT) return -OpenError(errno);
    }
    *actualName = leaf;
    int fd = OpenIn(folderPath, leaf, flags);
    if (fd >= 0) return fd;
    if (errno != ENOENT) return -OpenError(errno);
    FolderListing* listing = ListingOf(folderPath);
    auto name = listing ? listing->FindIgnoringCase(leaf) : std::nullopt;
    if (!name || *name == leaf) return -ENOENT;
    *actualName = *name;
    fd = OpenIn(folderPath, *name, flags);
    return fd >= 0 ? fd : -OpenError(errno);
}

// O_NONBLOCK keeps an open of a FIFO of that name from hanging; it has no
// effect on reads of the regular files that are let through.
IoStatus PosixFileSystem::Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    auto folder = ResolveFolder(file.folder);
    if (!folder || IsUnsafeComponent(file.leaf)) return {ENOENT};
    const int flags = (mode == OpenMode::ReadWriteShared ? O_RDWR : O_RDONLY) | O_NONBLOCK;
    std::string actual;
    int fd = OpenResolved(*folder, file.leaf, flags, &actual);
    if (fd < 0) return {-fd};
    // Owns the descriptor through the early returns below; Release hands it to the reader at the
    // end, and a lock taken on it lasts as long as that reader keeps it open.
    Descriptor guard(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0) return {errno};
    if (!S_ISREG(st.st_mode)) return {ENOENT};  // a device or FIFO of that name is no file
    if (mode == OpenMode::ReadExclusive)
        if (int error = TryLock(fd)) return {error};
    *opened = std::make_unique<PosixReadableFile>(guard.Release(), st);
    return IoStatus::Ok();
}

bool PosixFileSystem::FileExists(const FilePath& file) {
    auto folder = ResolveFolder(file.folder);
    if (!folder || IsUnsafeComponent(file.leaf)) return false;
    Entry entry = LookUp(*folder, file.leaf);
    return entry.exists && S_ISREG(entry.st.st_mode);
}

// A missing file is no error: the status is Ok and the identity stays empty, so callers must look
// at both.
IoStatus PosixFileSystem::Identify(const FilePath& file, std::optional<FileIdentity>* identity) {
    identity->reset();
    auto folder = ResolveFolder(file.folder);
    if (!folder || IsUnsafeComponent(file.leaf)) return IoStatus::Ok();
    const Entry entry = LookUp(*folder, file.leaf);
    if (entry.exists && S_ISREG(entry.st.st_mode)) *identity = posix::IdentityOf(entry.st);
    return IoStatus::Ok();
}

bool PosixFileSystem::FolderExists(const FolderPath& folder) {
    auto path = ResolveFolder(folder);
    if (!path) return false;
    struct stat st {};
    // ResolveFolder returns a bare base unchecked, so for a folder without components this is the
    // only test that it exists.
    return lstat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int PosixFileSystem::CreateTemporary(const std::string& folderPath, std::string* temporaryPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Sixteen hex digits and the terminating zero: a draw of 42 gives 000000000000002a.
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random_()));
        std::string path = Join(folderPath, std::string(kTemporaryPrefix) + suffix);
        // O_EXCL makes the call fail if the name is taken, so an existing file is never opened and
        // overwritten; only that failure leads to another draw.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *temporaryPath = path;
            return fd;
        }
        if (errno != EEXIST) return -errno;
    }
    return -EEXIST;
}

// Where no listing has been read there is nothing to update: a later read will find the entry by
// itself.
void PosixFileSystem::NoteCreated(const std::string& folderPath, const std::string& name, FolderListing::Type type) {
    auto found = listings_.find(folderPath);
    if (found != listings_.end()) found->second.Added(name, type);
}

void PosixFileSystem::NoteRemoved(const std::string& folderPath, const std::string& name) {
    auto found = listings_.find(folderPath);
    if (found != listings_.end()) found->second.Removed(name);
}

IoStatus PosixFileSystem::WriteFile(const FilePath& file, std::span<const std::uint8_t> data) {
    auto folder = ResolveFolder(file.folder);
    if (!folder) return {ENOENT};
    // An unusable name is an invalid argument where a file is to be made, but simply a missing
    // file where one is to be read.
    if (IsUnsafeComponent(file.leaf)) return {EINVAL};
    const Entry target = LookUp(*folder, file.leaf);
    Descriptor old;
    if (int error = posix::GuardTarget(target.st, target.exists, target.path, &old)) return {error};

    std::string temporary;
    int fd = CreateTemporary(*folder, &temporary);
    if (fd < 0) return {-fd};
    Descriptor out(fd);
    int error = 0;
    if (target.exists && S_ISREG(target.st.st_mode)) error = posix::TakeOwnerAndMode(fd, target.st);
    if (!error) error = posix::WriteAll(fd, data.data(), data.size());
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on a file whose contents were not yet written.
    if (!error && fsync(fd) != 0) error = errno;
    if (!error) error = out.Close();
    // target.path has the spelling LookUp found, so writing "SAVE.DAT" over an existing "save.dat"
    // replaces that file instead of adding a second one.
    if (!error && rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return {error};
    }
    NoteCreated(*folder, target.name, FolderListing::Type::Regular);
    return IoStatus::Ok();
}

// One copy, made durable before it takes its name (see PosixCopyBatch::Finish).
CopyResult PosixFileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    PosixCopyBatch one(*this, PosixCopyBatch::Flush::EachCopy);
    const CopyResult result = one.Copy(source, target);
    // A copy has its name only once Finish succeeds, so a failure there turns the result into
    // Failed.
    if (result.outcome != CopyOutcome::Copied) return result;
    if (const IoStatus named = one.Finish(); !named.ok()) return {CopyOutcome::Failed, named.error};
    return result;
}

std::unique_ptr<CopyBatch> PosixFileSystem::StartCopyBatch() {
    return std::make_unique<PosixCopyBatch>(*this, PosixCopyBatch::Flush::Together);
}

IoStatus PosixFileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    auto from = ResolveFolder(existing.folder);
    auto to = ResolveFolder(link.folder);
    if (!from || !to || IsUnsafeComponent(existing.leaf)) return {ENOENT};
    if (IsUnsafeComponent(link.leaf)) return {EINVAL};
    const Entry source = LookUp(*from, existing.leaf);
    if (!source.exists || !S_ISREG(source.st.st_mode)) return {ENOENT};
    // linkat would refuse only the exact name; this also refuses one that differs merely in letter
    // case.
    if (LookUp(*to, link.leaf).exists) return {EEXIST};
    if (linkat(AT_FDCWD, source.path.c_str(), AT_FDCWD, Join(*to, link.leaf).c_str(), 0) == 0) {
        NoteCreated(*to, link.leaf, FolderListing::Type::Regular);
        return IoStatus::Ok();
    }
    // A file system without hard links keeps a copy instead.
    if (errno == EPERM || errno == EXDEV || errno == EMLINK || errno == EOPNOTSUPP) return FileSystem::LinkFile(existing, link);
    return {errno};
}

bool PosixFileSystem::DeleteFile(const FilePath& file) {
    auto folder = ResolveFolder(file.folder);
    if (!folder || IsUnsafeComponent(file.leaf)) return false;
    std::string name;
    int fd = OpenResolved(*folder, file.leaf, O_RDONLY | O_NONBLOCK, &name);
    // Without read permission the lock cannot be tested; the file is still deleted.
    if (fd < 0 && fd != -EACCES) return false;
    Descriptor guard(fd >= 0 ? fd : -1);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        // The lock is kept until after the unlink, so no process that honours it can take the file
        // in between.
        if (TryLock(fd) != 0) return false;  // another process holds it
    }
    if (unlink(Join(*folder, name).c_str()) != 0) return false;
    NoteRemoved(*folder, name);
    return true;
}

IoStatus PosixFileSystem::CreateFolder(const FolderPath& folder) {
    // With no components there is no parent to create in; the base itself must already exist.
    if (folder.folders.empty()) return FolderExists(folder) ? IoStatus::Ok() : IoStatus{ENOENT};
    FolderPath parent = folder;
    const std::string leaf = parent.folders.back();
    parent.folders.pop_back();
    auto parentPath = ResolveFolder(parent);
    // Parents are not created: for a/b with a missing the result is ENOENT, so callers go from the
    // top down.
    if (!parentPath) return {ENOENT};
    if (IsUnsafeComponent(leaf)) return {EINVAL};
    const Entry existing = LookUp(*parentPath, leaf);
    // An existing folder counts as success, which makes repeated calls harmless; anything else of
    // that name is a conflict.
    if (existing.exists) return S_ISDIR(existing.st.st_mode) ? IoStatus::Ok() : IoStatus{EEXIST};
    if (mkdir(existing.path.c_str(), 0777) != 0) return {errno};
    NoteCreated(*parentPath, existing.name, FolderListing::Type::Folder);
    return IoStatus::Ok();
}

std::vector<std::string> PosixFileSystem::List(const FolderPath& folder, const NamePattern& pattern) {
    auto path = ResolveFolder(folder);
    if (!path) return {};
    FolderListing* listing = ListingOf(*path);
    if (!listing) return {};
    return listing->Matching(pattern, *path);
}

IoStatus PosixFileSystem::Sync(const FolderPath& folder) {
    auto path = ResolveFolder(folder);
    if (!path) return {ENOENT};
    Descriptor fd(open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return {errno};
    // Flushes the whole file system that holds the folder, not just its own entries. It needs a
    // real open, as syncfs refuses an O_PATH descriptor.
    if (syncfs(fd.get()) != 0) return {errno};
    return IoStatus::Ok();
}

// Pointers got from ListingOf are invalid after this.
void PosixFileSystem::ForgetListings() {
    listings_.clear();
    folders_.clear();
}

// Goes by the name alone and tests no lock, so call it only while no write is under way in the
// folder.
void PosixFileSystem::RemoveLeftovers(const FolderPath& folder) {
    auto path = ResolveFolder(folder);
    if (!path) return;
    FolderListing* listing = ListingOf(*path);
    if (!listing) return;
    for (const auto& name : listing->RegularFilesStartingWith(kTemporaryPrefix, *path))
        if (unlink(Join(*path, name).c_str()) == 0) NoteRemoved(*path, name);
}

namespace {

// Holds the folder's lock simply by keeping its descriptor open.
class PosixFolderLock : public FolderLock {
public:
    explicit PosixFolderLock(int fd) : fd_(fd) {}

private:
    Descriptor fd_;
};

}  // namespace

// Locks the folder itself, so no lock file is left behind. The lock belongs to this one open of
// the folder: a second call is refused even within the same process.
IoStatus PosixFileSystem::LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) {
    auto path = ResolveFolder(folder);
    if (!path) return {ENOENT};
    Descriptor fd(open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return {errno};
    if (int error = TryLock(fd.get())) return {error};
    *lock = std::make_unique<PosixFolderLock>(fd.Release());
    return IoStatus::Ok();
}

}  // namespace vardeck
