#include "platform/posix/posix_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vardeck::posix {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) close(fd_);
}

int Descriptor::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

int Descriptor::Close() {
    int result = close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
}

FileIdentity IdentityOf(const struct stat& st) {
    constexpr std::int64_t kNs = 1'000'000'000;
    return FileIdentity{
        .device = static_cast<std::uint64_t>(st.st_dev),
        .inode = static_cast<std::uint64_t>(st.st_ino),
        .size = static_cast<std::uint64_t>(st.st_size),
        .modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNs + st.st_mtim.tv_nsec,
        .changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * kNs + st.st_ctim.tv_nsec,
    };
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

int TryLock(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

int TakeOwnerAndMode(int fd, const struct stat& like) {
    if ((like.st_uid != geteuid() || like.st_gid != getegid()) && fchown(fd, like.st_uid, like.st_gid) != 0) {
        // An owner we may not give (not root) leaves the copy ours, as a copy
        // made by hand would be.
    }
    if (fchmod(fd, like.st_mode & 07777) == 0) return 0;
    // A file system without permission bits (FAT, some network shares) takes
    // no mode at all: the copy stands with the one it was made with.
    return errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP ? 0 : errno;
}

int ReadFully(int fd, void* buffer, std::size_t count, std::size_t* got, std::optional<std::uint64_t> endSeen) {
    *got = 0;
    while (*got < count) {
        const std::size_t asked = count - *got;
        const ssize_t n = read(fd, static_cast<char*>(buffer) + *got, asked);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        *got += static_cast<std::size_t>(n);
        // A regular file's read comes short at its end; one that grew since
        // its status call fills the read or reads on past it.
        if (static_cast<std::size_t>(n) < asked && endSeen && *got == *endSeen) break;
    }
    return 0;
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

int GuardTarget(int folderFd, const std::string& name, const struct stat& st, bool exists, Descriptor* held) {
    if (!exists || !S_ISREG(st.st_mode)) return exists && S_ISDIR(st.st_mode) ? EISDIR : 0;
    int fd = openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == ENOENT ? 0 : errno;
    *held = Descriptor(fd);
    return TryLock(fd);
}

}  // namespace vardeck::posix

namespace vardeck::posix {

Descriptor OpenCleanly(int folderFd, const std::string& name, int flags, bool lock, struct stat* st) {
    Descriptor fd(openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0 || fstat(fd.get(), st) != 0 || !S_ISREG(st->st_mode)) return Descriptor();
    if (lock && TryLock(fd.get()) != 0) return Descriptor();
    return fd;
}

bool StillAt(int folderFd, const std::string& name, const FileIdentity& identity) {
    struct stat st {};
    if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return static_cast<std::uint64_t>(st.st_dev) == identity.device &&
           static_cast<std::uint64_t>(st.st_ino) == identity.inode;
}

std::optional<FileIdentity> FoundThere(bool exists, const struct stat& st, const Descriptor& held) {
    if (!exists || !S_ISREG(st.st_mode)) return std::nullopt;
    struct stat now {};
    if (held.get() >= 0 && fstat(held.get(), &now) == 0) return IdentityOf(now);
    return IdentityOf(st);
}

int CheckDeletion(int folderFd, const std::string& name, int fd, const FileIdentity* expected, Compare compare,
                  bool locked) {
    auto differs = [&](const FileIdentity& now) {
        if (!expected) return false;
        if (compare == Compare::SameInode) return now.device != expected->device || now.inode != expected->inode;
        return now != *expected;
    };
    // Locked before it is compared, so that one look serves: a writer that
    // ignores locks may have been at it until then. A file that changed stops
    // the run whether or not another process holds it, as it always has.
    const int lockError = fd >= 0 && !locked ? TryLock(fd) : 0;
    struct stat st {};
    if (fd >= 0 ? fstat(fd, &st) != 0 : fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return ENOENT;
    const FileIdentity identity = IdentityOf(st);
    if (differs(identity)) return ESTALE;
    if (lockError) return lockError;  // another process holds it
    // The name must still lead to the file compared and locked.
    if (expected && !StillAt(folderFd, name, identity)) return ESTALE;
    return 0;
}

}  // namespace vardeck::posix
