#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/file_system.h"

// Small POSIX building blocks shared by the real file system and its batches of copies.
namespace vardeck::posix {

// Closes a descriptor when it goes out of scope (and with it any flock it holds).
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    ~Descriptor();
    int get() const { return fd_; }
    int Release();
    // 0 or the errno of close.
    int Close();

private:
    int fd_;
};

// The status of an errno (0 is Ok).
IoStatus StatusOf(int error);

FileIdentity IdentityOf(const struct stat& st);

std::string Join(const std::string& folder, const std::string& name);

// flock(LOCK_EX | LOCK_NB): 0, or EWOULDBLOCK while another process holds the file.
int TryLock(int fd);

// What a thread opening a file ahead of its use takes: the name opened
// (never through a link, without blocking) as a regular file, its status
// in *st, locked where `lock` asks. Anything else gives no descriptor, and
// the file is opened again at its turn, which meets the failure itself.
Descriptor OpenCleanly(int folderFd, const std::string& name, int flags, bool lock, struct stat* st);

// Gives the new file the owner and permission bits of the file it stands in
// for, so the traffic system's own account can still write it after a run as
// root. The owner is kept where the process may set it; the mode wherever the
// file system takes one (FAT and some network shares take none).
int TakeOwnerAndMode(int fd, const struct stat& like);

int WriteAll(int fd, const std::uint8_t* data, std::size_t size);
// Reads up to count bytes at the descriptor's position; *got is fewer only at
// the end of the file. 0 or the errno. Given `endSeen`, where a status call of
// the regular file just put its end (counted from that position), a read that
// comes short exactly there is taken as the end without a read more to say so.
int ReadFully(int fd, void* buffer, std::size_t count, std::size_t* got,
              std::optional<std::uint64_t> endSeen = std::nullopt);
int CopyContent(int from, int to);

// A regular file that exists at the target (the name in the folder) must not
// be held by another process while it is replaced; the lock is kept in `held`
// until the rename is done. A symlink or other entry is replaced, never
// written through.
int GuardTarget(int folderFd, const std::string& name, const struct stat& st, bool exists, Descriptor* held);

// True when the name in the folder still leads to the file of that identity
// (the same inode on the same device): the last look before a change by name.
bool StillAt(int folderFd, const std::string& name, const FileIdentity& identity);

// What a change finds at its target, as the program counts it: a regular
// file's identity (as the descriptor held on it sees it, where there is one),
// or nothing (a symlink or other entry is no file).
std::optional<FileIdentity> FoundThere(bool exists, const struct stat& st, const Descriptor& held);

// How a deletion knows the file it expects: by all of its identity, or by its
// inode alone (a file the program itself just renamed into place).
enum class Compare { WholeIdentity, SameInode };

// The checks before the file at the name is deleted: 0 when it is a regular
// file, the one expected (if any), held by no other process and still at the
// name; else ENOENT, ESTALE, EWOULDBLOCK or the errno met. `fd` is the file
// opened for reading, or -1 where reading it was refused; `locked` where
// this process holds its lock already.
int CheckDeletion(int folderFd, const std::string& name, int fd, const FileIdentity* expected, Compare compare,
                  bool locked = false);

}  // namespace vardeck::posix
