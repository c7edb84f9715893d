#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vardeck {
namespace {

// Closes a descriptor when it goes out of scope (and with it any flock it holds).
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) close(fd_);
            fd_ = other.Release();
        }
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    int Close() {
        int result = close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

class PosixReadableFile : public ReadableFile {
public:
    PosixReadableFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    long Read(void* buffer, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            ssize_t n = read(fd_.get(), static_cast<char*>(buffer) + done, count - done);
            if (n < 0) {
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
    std::uint64_t size_;
};

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

int TryLock(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

// Gives the new file the owner and permission bits of the file it stands in
// for, so the traffic system's own account can still write it after a run as
// root. The owner is kept where the process may set it; the mode always.
int TakeOwnerAndMode(int fd, const struct stat& like) {
    if (like.st_uid != geteuid() || like.st_gid != getegid()) (void)fchown(fd, like.st_uid, like.st_gid);
    return fchmod(fd, like.st_mode & 07777) == 0 ? 0 : errno;
}

int WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int CopyContent(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        if (int error = WriteAll(to, reinterpret_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(n))) return error;
    }
}

// A regular file that exists at the target must not be held by another
// process while it is replaced; the lock is kept until the rename is done. A
// symlink or other entry is replaced, never written through.
int GuardTarget(const struct stat& st, bool exists, const std::string& path, Descriptor* held) {
    if (!exists || !S_ISREG(st.st_mode)) return exists && S_ISDIR(st.st_mode) ? EISDIR : 0;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == ENOENT ? 0 : errno;
    *held = Descriptor(fd);
    return TryLock(fd);
}

// Open reports a link or a folder at the name as no file at all.
int OpenError(int error) { return error == ELOOP || error == EISDIR ? ENOENT : error; }

}  // namespace

PosixFileSystem::PosixFileSystem() : random_(std::random_device{}()) {}

FolderListing* PosixFileSystem::ListingOf(const std::string& folderPath) {
    auto found = listings_.find(folderPath);
    if (found != listings_.end()) return &found->second;
    auto listing = FolderListing::Read(folderPath);
    if (!listing) return nullptr;
    return &listings_.emplace(folderPath, std::move(*listing)).first->second;
}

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

PosixFileSystem::Entry PosixFileSystem::LookUp(const std::string& folderPath, const std::string& leaf) {
    Entry entry{leaf, Join(folderPath, leaf)};
    if (lstat(entry.path.c_str(), &entry.st) == 0) {
        entry.exists = true;
        return entry;
    }
    FolderListing* listing = ListingOf(folderPath);
    auto other = listing ? listing->FindIgnoringCase(leaf) : std::nullopt;
    if (other && *other != leaf) {
        entry.name = *other;
        entry.path = Join(folderPath, *other);
        entry.exists = lstat(entry.path.c_str(), &entry.st) == 0;
    }
    return entry;
}

int PosixFileSystem::OpenResolved(const std::string& folderPath, const std::string& leaf, int flags,
                                  std::string* actualName) {
    *actualName = leaf;
    int fd = open(Join(folderPath, leaf).c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != ENOENT) return -OpenError(errno);
    FolderListing* listing = ListingOf(folderPath);
    auto name = listing ? listing->FindIgnoringCase(leaf) : std::nullopt;
    if (!name || *name == leaf) return -ENOENT;
    *actualName = *name;
    fd = open(Join(folderPath, *name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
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
    Descriptor guard(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0) return {errno};
    if (!S_ISREG(st.st_mode)) return {ENOENT};  // a device or FIFO of that name is no file
    if (mode == OpenMode::ReadExclusive)
        if (int error = TryLock(fd)) return {error};
    *opened = std::make_unique<PosixReadableFile>(guard.Release(), static_cast<std::uint64_t>(st.st_size));
    return IoStatus::Ok();
}

bool PosixFileSystem::FileExists(const FilePath& file) {
    auto folder = ResolveFolder(file.folder);
    if (!folder || IsUnsafeComponent(file.leaf)) return false;
    Entry entry = LookUp(*folder, file.leaf);
    return entry.exists && S_ISREG(entry.st.st_mode);
}

bool PosixFileSystem::FolderExists(const FolderPath& folder) {
    auto path = ResolveFolder(folder);
    if (!path) return false;
    struct stat st {};
    return lstat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int PosixFileSystem::CreateTemporary(const std::string& folderPath, std::string* temporaryPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random_()));
        std::string path = Join(folderPath, std::string(kTemporaryPrefix) + suffix);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *temporaryPath = path;
            return fd;
        }
        if (errno != EEXIST) return -errno;
    }
    return -EEXIST;
}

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
    if (IsUnsafeComponent(file.leaf)) return {EINVAL};
    const Entry target = LookUp(*folder, file.leaf);
    Descriptor old;
    if (int error = GuardTarget(target.st, target.exists, target.path, &old)) return {error};

    std::string temporary;
    int fd = CreateTemporary(*folder, &temporary);
    if (fd < 0) return {-fd};
    Descriptor out(fd);
    int error = 0;
    if (target.exists && S_ISREG(target.st.st_mode)) error = TakeOwnerAndMode(fd, target.st);
    if (!error) error = WriteAll(fd, data.data(), data.size());
    if (!error && fsync(fd) != 0) error = errno;
    if (!error) error = out.Close();
    if (!error && rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return {error};
    }
    NoteCreated(*folder, target.name, FolderListing::Type::Regular);
    return IoStatus::Ok();
}

// The copy's data reaches the disk before it takes the target's name: a copy
// cut short by a power failure must never stand as an empty or partial file
// that a restore would later copy over a good one. The caller still syncs once,
// as a barrier for the names, before it destroys what the copies protect.
CopyResult PosixFileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    auto sourceFolder = ResolveFolder(source.folder);
    if (!sourceFolder || IsUnsafeComponent(source.leaf)) return {CopyOutcome::SourceMissing, ENOENT};
    std::string sourceName;
    int in = OpenResolved(*sourceFolder, source.leaf, O_RDONLY | O_NONBLOCK, &sourceName);
    if (in == -ENOENT) return {CopyOutcome::SourceMissing, ENOENT};
    if (in < 0) return {CopyOutcome::Failed, -in};
    Descriptor input(in);
    struct stat st {};
    if (fstat(in, &st) != 0) return {CopyOutcome::Failed, errno};
    if (!S_ISREG(st.st_mode)) return {CopyOutcome::SourceMissing, ENOENT};
    if (int error = TryLock(in)) return {CopyOutcome::Failed, error};

    auto targetFolder = ResolveFolder(target.folder);
    if (!targetFolder) return {CopyOutcome::Failed, ENOENT};
    if (IsUnsafeComponent(target.leaf)) return {CopyOutcome::Failed, EINVAL};
    const Entry existing = LookUp(*targetFolder, target.leaf);
    Descriptor old;
    if (int error = GuardTarget(existing.st, existing.exists, existing.path, &old)) return {CopyOutcome::Failed, error};

    std::string temporary;
    int fd = CreateTemporary(*targetFolder, &temporary);
    if (fd < 0) return {CopyOutcome::Failed, -fd};
    Descriptor out(fd);
    int error = CopyContent(in, fd);
    if (!error) error = TakeOwnerAndMode(fd, st);
    if (!error) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (futimens(fd, times) != 0) error = errno;
    }
    if (!error && fdatasync(fd) != 0) error = errno;
    if (!error) error = out.Close();
    if (!error && rename(temporary.c_str(), existing.path.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return {CopyOutcome::Failed, error};
    }
    NoteCreated(*targetFolder, existing.name, FolderListing::Type::Regular);
    return {CopyOutcome::Copied, 0};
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
        if (TryLock(fd) != 0) return false;  // another process holds it
    }
    if (unlink(Join(*folder, name).c_str()) != 0) return false;
    NoteRemoved(*folder, name);
    return true;
}

IoStatus PosixFileSystem::CreateFolder(const FolderPath& folder) {
    if (folder.folders.empty()) return FolderExists(folder) ? IoStatus::Ok() : IoStatus{ENOENT};
    FolderPath parent = folder;
    const std::string leaf = parent.folders.back();
    parent.folders.pop_back();
    auto parentPath = ResolveFolder(parent);
    if (!parentPath) return {ENOENT};
    if (IsUnsafeComponent(leaf)) return {EINVAL};
    const Entry existing = LookUp(*parentPath, leaf);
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
    if (syncfs(fd.get()) != 0) return {errno};
    return IoStatus::Ok();
}

void PosixFileSystem::ForgetListings() { listings_.clear(); }

void PosixFileSystem::RemoveLeftovers(const FolderPath& folder) {
    auto path = ResolveFolder(folder);
    if (!path) return;
    FolderListing* listing = ListingOf(*path);
    if (!listing) return;
    for (const auto& name : listing->RegularFilesStartingWith(kTemporaryPrefix, *path))
        if (unlink(Join(*path, name).c_str()) == 0) NoteRemoved(*path, name);
}

namespace {

class PosixFolderLock : public FolderLock {
public:
    explicit PosixFolderLock(int fd) : fd_(fd) {}

private:
    Descriptor fd_;
};

}  // namespace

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
