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

int TryLock(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    return errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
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

// A target that exists must not be held by another process while it is
// replaced; the lock is kept until the rename is done.
struct TargetGuard {
    Descriptor fd;
    bool exists = false;
    mode_t mode = 0666;
};

int GuardTarget(const std::string& path, TargetGuard* guard) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return 0;  // a symlink or other entry is replaced, never written through
    guard->exists = true;
    guard->mode = st.st_mode & 07777;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? 0 : errno;
    guard->fd = Descriptor(fd);
    return TryLock(fd);
}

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
        struct stat st {};
        std::string exact = Join(path, component);
        if (lstat(exact.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return std::nullopt;
            path = exact;
            continue;
        }
        FolderListing* listing = ListingOf(path);
        if (!listing) return std::nullopt;
        auto name = listing->FindIgnoringCase(component);
        if (!name) return std::nullopt;
        std::string other = Join(path, *name);
        if (lstat(other.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
        path = other;
    }
    return path;
}

std::optional<std::string> PosixFileSystem::ExistingName(const std::string& folderPath, const std::string& leaf) {
    struct stat st {};
    if (lstat(Join(folderPath, leaf).c_str(), &st) == 0) return leaf;
    FolderListing* listing = ListingOf(folderPath);
    if (!listing) return std::nullopt;
    return listing->FindIgnoringCase(leaf);
}

int PosixFileSystem::OpenResolved(const std::string& folderPath, const std::string& leaf, int flags,
                                  std::string* actualName) {
    int fd = open(Join(folderPath, leaf).c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) {
        *actualName = leaf;
        return fd >= 0 ? fd : (errno == ELOOP ? -ENOENT : -errno);
    }
    FolderListing* listing = ListingOf(folderPath);
    auto name = listing ? listing->FindIgnoringCase(leaf) : std::nullopt;
    if (!name || *name == leaf) return -ENOENT;
    *actualName = *name;
    fd = open(Join(folderPath, *name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    return fd >= 0 ? fd : (errno == ELOOP ? -ENOENT : -errno);
}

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
    if (!S_ISREG(st.st_mode)) return {ENOENT};  // a folder or device of that name is no file
    if (mode == OpenMode::ReadExclusive)
        if (int error = TryLock(fd)) return {error};
    // Reads block normally from here on.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *opened = std::make_unique<PosixReadableFile>(guard.Release(), static_cast<std::uint64_t>(st.st_size));
    return IoStatus::Ok();
}

bool PosixFileSystem::FileExists(const FilePath& file) {
    auto folder = ResolveFolder(file.folder);
    if (!folder || IsUnsafeComponent(file.leaf)) return false;
    auto name = ExistingName(*folder, file.leaf);
    if (!name) return false;
    struct stat st {};
    return lstat(Join(*folder, *name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
    if (found != listings_.end() && !found->second.TypeOf(name)) found->second.Added(name, type);
}

void PosixFileSystem::NoteRemoved(const std::string& folderPath, const std::string& name) {
    auto found = listings_.find(folderPath);
    if (found != listings_.end()) found->second.Removed(name);
}

IoStatus PosixFileSystem::WriteFile(const FilePath& file, std::span<const std::uint8_t> data) {
    auto folder = ResolveFolder(file.folder);
    if (!folder) return {ENOENT};
    if (IsUnsafeComponent(file.leaf)) return {EINVAL};
    const std::string name = ExistingName(*folder, file.leaf).value_or(file.leaf);
    const std::string target = Join(*folder, name);

    TargetGuard old;
    if (int error = GuardTarget(target, &old)) return {error};

    std::string temporary;
    int fd = CreateTemporary(*folder, &temporary);
    if (fd < 0) return {-fd};
    Descriptor out(fd);
    int error = 0;
    if (old.exists && fchmod(fd, old.mode) != 0) error = errno;
    if (!error) error = WriteAll(fd, data.data(), data.size());
    if (!error && fsync(fd) != 0) error = errno;
    if (!error) error = out.Close();
    if (!error && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return {error};
    }
    NoteCreated(*folder, name, FolderListing::Type::Regular);
    return IoStatus::Ok();
}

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
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);

    auto targetFolder = ResolveFolder(target.folder);
    if (!targetFolder) return {CopyOutcome::Failed, ENOENT};
    if (IsUnsafeComponent(target.leaf)) return {CopyOutcome::Failed, EINVAL};
    const std::string name = ExistingName(*targetFolder, target.leaf).value_or(target.leaf);
    const std::string targetPath = Join(*targetFolder, name);
    TargetGuard old;
    if (int error = GuardTarget(targetPath, &old)) return {CopyOutcome::Failed, error};

    std::string temporary;
    int fd = CreateTemporary(*targetFolder, &temporary);
    if (fd < 0) return {CopyOutcome::Failed, -fd};
    Descriptor out(fd);
    int error = CopyContent(in, fd);
    if (!error && fchmod(fd, st.st_mode & 07777) != 0) error = errno;
    if (!error) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (futimens(fd, times) != 0) error = errno;
    }
    if (!error) error = out.Close();
    if (!error && rename(temporary.c_str(), targetPath.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return {CopyOutcome::Failed, error};
    }
    NoteCreated(*targetFolder, name, FolderListing::Type::Regular);
    return {CopyOutcome::Copied, 0};
}

bool PosixFileSystem::DeleteFile(const FilePath& file) {
    auto folder = ResolveFolder(file.folder);
    if (!folder || IsUnsafeComponent(file.leaf)) return false;
    std::string name;
    int fd = OpenResolved(*folder, file.leaf, O_RDONLY | O_NONBLOCK, &name);
    Descriptor guard(fd >= 0 ? fd : -1);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        if (TryLock(fd) != 0) return false;  // another process holds it
    } else if (fd != -EACCES) {
        return false;
    }
    const std::string path = Join(*folder, name);
    if (unlink(path.c_str()) != 0) return false;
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
    if (auto name = ExistingName(*parentPath, leaf)) {
        struct stat st {};
        if (lstat(Join(*parentPath, *name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return IoStatus::Ok();
        return {EEXIST};
    }
    if (mkdir(Join(*parentPath, leaf).c_str(), 0777) != 0) return {errno};
    NoteCreated(*parentPath, leaf, FolderListing::Type::Folder);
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

}  // namespace vardeck
