#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/native_file_system.h"
#include "platform/posix/posix_copy_batch.h"
#include "platform/posix/posix_folder_reading.h"
#include "platform/posix/posix_flush.h"
#include "platform/posix/posix_locked_ahead.h"
#include "platform/posix/posix_write_batch.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

using posix::Descriptor;
using posix::TryLock;

class PosixReadableFile : public ReadableFile {
public:
    PosixReadableFile(int fd, const struct stat& st) : fd_(fd), identity_(posix::IdentityOf(st)) {}
    std::uint64_t Size() const override { return identity_.size; }
    FileIdentity Identity() const override { return identity_; }
    IoStatus Read(void* buffer, std::size_t count, std::size_t* got) override {
        return posix::StatusOf(posix::ReadFully(fd_.get(), buffer, count, got));
    }

private:
    Descriptor fd_;
    FileIdentity identity_;
};

// A folder opened O_PATH serves the *at calls; listing, locking and syncing
// need a descriptor that can be read.
int OpenReadable(int folderFd) { return openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

PosixFileSystem::PosixFileSystem() : random_(std::random_device{}()) {}

PosixFileSystem::~PosixFileSystem() = default;

// O_NONBLOCK keeps an open of a FIFO of that name from hanging; it has no
// effect on reads of the regular files that are let through.
IoStatus PosixFileSystem::Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    int error = 0;
    Folder* folder = FolderOf(file.folder, &error);
    if (!folder || IsUnsafeComponent(file.leaf)) return posix::StatusOf(ENOENT);
    const int flags = (mode == OpenMode::ReadWriteShared ? O_RDWR : O_RDONLY) | O_NONBLOCK;
    std::string actual;
    int fd = OpenResolved(*folder, file.leaf, flags, &actual);
    if (fd < 0) return posix::StatusOf(-fd);
    Descriptor guard(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0) return posix::StatusOf(errno);
    if (!S_ISREG(st.st_mode)) return posix::StatusOf(ENOENT);  // a device or FIFO of that name is no file
    if (mode == OpenMode::ReadExclusive)
        if (int lockError = TryLock(fd)) return posix::StatusOf(lockError);
    *opened = std::make_unique<PosixReadableFile>(guard.Release(), st);
    return IoStatus::Ok();
}

IoStatus PosixFileSystem::LookForFile(const FilePath& file, bool* exists) {
    *exists = false;
    int error = 0;
    Folder* folder = FolderOf(file.folder, &error);
    if (!folder) return error == ENOENT ? IoStatus::Ok() : posix::StatusOf(error);
    if (IsUnsafeComponent(file.leaf)) return IoStatus::Ok();
    const Entry entry = LookUp(*folder, file.leaf);
    *exists = entry.exists && S_ISREG(entry.st.st_mode);
    return IoStatus::Ok();
}

IoStatus PosixFileSystem::Identify(const FilePath& file, std::optional<FileIdentity>* identity) {
    identity->reset();
    int error = 0;
    Folder* folder = FolderOf(file.folder, &error);
    if (!folder || IsUnsafeComponent(file.leaf)) return IoStatus::Ok();
    const Entry entry = LookUp(*folder, file.leaf);
    if (entry.exists && S_ISREG(entry.st.st_mode)) *identity = posix::IdentityOf(entry.st);
    return IoStatus::Ok();
}

IoStatus PosixFileSystem::LookForFolder(const FolderPath& folder, bool* exists) {
    int error = 0;
    *exists = FolderOf(folder, &error) != nullptr;
    return *exists || error == ENOENT ? IoStatus::Ok() : posix::StatusOf(error);
}

IoStatus PosixFileSystem::Replace(const FilePath& file, std::span<const std::uint8_t> data,
                                  const std::optional<FileIdentity>* expected, FileIdentity* written) {
    int error = 0;
    Folder* folder = FolderOf(file.folder, &error);
    if (!folder) return posix::StatusOf(ENOENT);
    if (IsUnsafeComponent(file.leaf)) return posix::StatusOf(EINVAL);
    const int dir = folder->fdNumber();
    const Entry target = LookUp(*folder, file.leaf);
    Descriptor old;
    if (int guardError = posix::GuardTarget(dir, target.name, target.st, target.exists, &old)) return posix::StatusOf(guardError);
    const std::optional<FileIdentity> found = posix::FoundThere(target.exists, target.st, old);
    if (expected && found != *expected) return posix::StatusOf(ESTALE);

    std::string temporary;
    int fd = CreateTemporary(*folder, &temporary);
    if (fd < 0) return posix::StatusOf(-fd);
    Descriptor out(fd);
    if (target.exists && S_ISREG(target.st.st_mode)) error = posix::TakeOwnerAndMode(fd, target.st);
    if (!error) error = posix::WriteAll(fd, data.data(), data.size());
    if (!error && fsync(fd) != 0) error = errno;
    // The file compared is the file replaced: another put in its place since is not.
    if (!error && expected && found && !posix::StillAt(dir, target.name, *found)) error = ESTALE;
    if (!error && renameat(dir, temporary.c_str(), dir, target.name.c_str()) != 0) error = errno;
    if (error) {
        unlinkat(dir, temporary.c_str(), 0);
        return posix::StatusOf(error);
    }
    // After the rename, which may touch its times: the identity the next change expects.
    struct stat st {};
    if (written && fstat(fd, &st) == 0) *written = posix::IdentityOf(st);
    error = out.Close();
    NoteCreated(folder->key, target.name, FolderListing::Type::Regular);
    return posix::StatusOf(error);
}

IoStatus PosixFileSystem::WriteFile(const FilePath& file, std::span<const std::uint8_t> data) {
    return Replace(file, data, nullptr, nullptr);
}

IoStatus PosixFileSystem::WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                                          const std::optional<FileIdentity>& expected, FileIdentity* written) {
    return Replace(file, data, &expected, written);
}

// One copy, made durable before it takes its name (see PosixCopyBatch::Finish).
CopyResult PosixFileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    PosixCopyBatch one(*this, PosixCopyBatch::Flush::EachCopy);
    const CopyResult result = one.Copy(source, target);
    if (result.outcome != CopyOutcome::Copied) return result;
    if (const IoStatus named = one.Finish(); !named.ok()) return {CopyOutcome::Failed, named};
    return result;
}

std::unique_ptr<CopyBatch> PosixFileSystem::StartCopyBatch() {
    return std::make_unique<PosixCopyBatch>(*this, PosixCopyBatch::Flush::Together);
}

std::unique_ptr<CopyBatch> PosixFileSystem::StartCopyBackBatch() {
    return std::make_unique<PosixCopyBatch>(*this, PosixCopyBatch::Flush::Together,
                                            PosixCopyBatch::Failure::LeavesItOut);
}

std::unique_ptr<WriteBatch> PosixFileSystem::StartWriteBatch() { return std::make_unique<PosixWriteBatch>(*this); }

IoStatus PosixFileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    int error = 0;
    Folder* from = FolderOf(existing.folder, &error);
    if (!from || IsUnsafeComponent(existing.leaf)) return posix::StatusOf(ENOENT);
    Folder* to = FolderOf(link.folder, &error);
    if (!to) return posix::StatusOf(ENOENT);
    if (IsUnsafeComponent(link.leaf)) return posix::StatusOf(EINVAL);
    // Where the listings tell already (a regular source, a free name), no lookup:
    // the check after the link meets what another process changed since.
    const std::optional<Entry> listedSource = Listed(*from, existing.leaf);
    const Entry source = listedSource && listedSource->exists ? *listedSource : LookUp(*from, existing.leaf);
    if (!source.exists || !S_ISREG(source.st.st_mode)) return posix::StatusOf(ENOENT);
    const int dir = to->fdNumber();
    const Entry target = LookUpTarget(*to, link.leaf);
    Descriptor old;
    if (int guardError = posix::GuardTarget(dir, target.name, target.st, target.exists, &old)) return posix::StatusOf(guardError);

    // Nothing to replace: the link takes the name at once. Otherwise, or if a
    // file took the name meanwhile, it takes a temporary name, renamed over it.
    bool direct = !target.exists;
    std::string linked = target.name;
    for (int attempt = 0;; ++attempt) {
        if (!direct) linked = TemporaryName(random_());
        // No AT_SYMLINK_FOLLOW: a link put in the source's place is not followed.
        if (linkat(from->fdNumber(), source.name.c_str(), dir, linked.c_str(), 0) == 0) break;
        if (errno == EEXIST && attempt < 100) {
            direct = false;
            continue;
        }
        if (errno == EPERM || errno == EXDEV || errno == EMLINK || errno == EOPNOTSUPP) {
            old = Descriptor();  // the copy takes its own lock on the target
            const CopyResult copied = CopyFile(In(existing.folder, source.name), In(link.folder, target.name));
            return copied.outcome == CopyOutcome::Copied ? IoStatus::Ok() : copied.status;
        }
        return posix::StatusOf(errno);
    }
    // What was linked must be the regular file looked up, not what replaced it since.
    struct stat st {};
    if (fstatat(dir, linked.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) error = ENOENT;
    if (!error && !direct && renameat(dir, linked.c_str(), dir, target.name.c_str()) != 0) error = errno;
    if (error) {
        unlinkat(dir, linked.c_str(), 0);
        return posix::StatusOf(error);
    }
    NoteCreated(to->key, target.name, FolderListing::Type::Regular);
    return IoStatus::Ok();
}

IoStatus PosixFileSystem::Delete(const FilePath& file, const FileIdentity* expected) {
    int error = 0;
    Folder* folder = FolderOf(file.folder, &error);
    if (!folder || IsUnsafeComponent(file.leaf)) return posix::StatusOf(ENOENT);
    const int dir = folder->fdNumber();
    std::string name;
    PosixLockedAhead::Opened ahead = deletionsAhead_ ? deletionsAhead_->Take(file) : PosixLockedAhead::Opened{};
    int fd = ahead.fd.Release();
    // Locked by the thread that opened it ahead.
    const bool locked = fd >= 0;
    if (locked)
        name = std::move(ahead.name);
    else
        fd = OpenResolved(*folder, file.leaf, O_RDONLY | O_NONBLOCK, &name);
    // Without read permission the lock cannot be tested; the file is still deleted.
    if (fd < 0 && fd != -EACCES) return posix::StatusOf(-fd);
    const Descriptor guard(fd >= 0 ? fd : -1);
    int checkError = posix::CheckDeletion(dir, name, guard.get(), expected, posix::Compare::WholeIdentity, locked);
    // The lock refused may be one held ahead on a second name of the file.
    if (checkError == EWOULDBLOCK && deletionsAhead_ && deletionsAhead_->LockLettingGo(guard.get()) == 0)
        checkError = posix::CheckDeletion(dir, name, guard.get(), expected, posix::Compare::WholeIdentity, true);
    if (checkError) return posix::StatusOf(checkError);
    if (unlinkat(dir, name.c_str(), 0) != 0) return posix::StatusOf(errno);
    NoteRemoved(folder->key, name);
    return IoStatus::Ok();
}

IoStatus PosixFileSystem::DeleteFile(const FilePath& file) { return Delete(file, nullptr); }

void PosixFileSystem::DeletionsToCome(std::span<const FilePath> files) {
    deletionsAhead_.reset();
    if (files.size() >= 2) deletionsAhead_ = std::make_unique<PosixLockedAhead>(*this, files);
}

IoStatus PosixFileSystem::DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) {
    return Delete(file, &expected);
}

IoStatus PosixFileSystem::CreateFolder(const FolderPath& folder) {
    int error = 0;
    if (folder.folders.empty()) return FolderOf(folder, &error) ? IoStatus::Ok() : posix::StatusOf(ENOENT);
    FolderPath parentPath = folder;
    const std::string leaf = parentPath.folders.back();
    parentPath.folders.pop_back();
    Folder* parent = FolderOf(parentPath, &error);
    if (!parent) return posix::StatusOf(ENOENT);
    if (IsUnsafeComponent(leaf)) return posix::StatusOf(EINVAL);
    const Entry existing = LookUp(*parent, leaf);
    if (existing.exists) return S_ISDIR(existing.st.st_mode) ? IoStatus::Ok() : posix::StatusOf(EEXIST);
    if (mkdirat(parent->fdNumber(), existing.name.c_str(), 0777) != 0) return posix::StatusOf(errno);
    NoteCreated(parent->key, existing.name, FolderListing::Type::Folder);
    // A folder of that name opened earlier in the command is gone: the new one is used from now on.
    const std::string key = parent->key + "/" + FoldCase(leaf);
    std::erase_if(folders_, [&](const auto& entry) {
        return entry.first == key || entry.first.starts_with(key + "/");
    });
    // Made empty just now: its listing is known without reading it. A file
    // another process puts there meets our calls as one put anywhere since a listing.
    if (Folder* made = FolderOf(folder, &error)) made->listing.emplace();
    return IoStatus::Ok();
}

IoStatus PosixFileSystem::List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) {
    return ListWith(folder, names, [&](FolderListing& listing, const Folder& opened) {
        return listing.Matching(pattern, posix::TypesIn(opened.fdNumber()));
    });
}

IoStatus PosixFileSystem::ListEntries(const FolderPath& folder, const NamePattern& pattern,
                                     std::vector<std::string>* names) {
    return ListWith(folder, names, [&](FolderListing& listing, const Folder&) { return listing.MatchingAnyType(pattern); });
}

// A folder that is not there lists nothing; one that cannot be read is a failure.
IoStatus PosixFileSystem::ListWith(
    const FolderPath& folder, std::vector<std::string>* names,
    const std::function<std::vector<std::string>(FolderListing&, const Folder&)>& matching) {
    names->clear();
    int error = 0;
    Folder* opened = FolderOf(folder, &error);
    if (!opened) return error == ENOENT ? IoStatus::Ok() : posix::StatusOf(error);
    FolderListing* listing = ListingOf(*opened, &error);
    if (!listing) return posix::StatusOf(error);
    *names = matching(*listing, *opened);
    return IoStatus::Ok();
}

// A file's data is flushed before it takes its name (by the write, the copy
// or the batch), so what is left are the names: each folder this command
// changed is flushed, several at once so the journal commits them together.
// Only those: other programs' pending writes are not this command's to wait for.
IoStatus PosixFileSystem::FreeSpace(const FolderPath& folder, std::uint64_t* bytes, std::uint64_t* blockSize) {
    int error = 0;
    Folder* opened = FolderOf(folder, &error);
    if (!opened) return posix::StatusOf(error);
    struct statvfs space {};
    if (fstatvfs(opened->fdNumber(), &space) != 0) return posix::StatusOf(errno);
    // The blocks kept for root are root's to use.
    const std::uint64_t blocks = geteuid() == 0 ? space.f_bfree : space.f_bavail;
    *bytes = blocks * space.f_frsize;
    *blockSize = space.f_bsize;
    return IoStatus::Ok();
}

IoStatus PosixFileSystem::Sync(const FolderPath& folder) {
    int error = 0;
    Folder* opened = FolderOf(folder, &error);
    if (!opened) return posix::StatusOf(error);
    changedFolders_.try_emplace(opened->key, opened->fd);
    const auto changed = std::exchange(changedFolders_, {});
    std::vector<int> folders;
    for (const auto& [key, fd] : changed) folders.push_back(fd->get());
    for (int error : posix::FlushFolders(folders))
        if (error) return posix::StatusOf(error);
    return IoStatus::Ok();
}

void PosixFileSystem::BeginFolderSession() {
    folders_.clear();
    ++sessions_;
}

void PosixFileSystem::EndFolderSession() {
    if (sessions_ > 0 && --sessions_ == 0) {
        deletionsAhead_.reset();
        folders_.clear();
    }
}

// Only the program's own temporaries go: a user's file of a similar name stays.
// A missing folder holds none.
IoStatus PosixFileSystem::RemoveLeftovers(const FolderPath& folder) {
    int error = 0;
    Folder* opened = FolderOf(folder, &error);
    if (!opened) return error == ENOENT ? IoStatus::Ok() : posix::StatusOf(error);
    FolderListing* listing = ListingOf(*opened, &error);
    if (!listing) return posix::StatusOf(error);
    for (const auto& name : listing->RegularFilesStartingWith(kTemporaryPrefix, posix::TypesIn(opened->fdNumber())))
        if (IsTemporaryName(name) && unlinkat(opened->fdNumber(), name.c_str(), 0) == 0)
            NoteRemoved(opened->key, name);
    return IoStatus::Ok();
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
    int error = 0;
    Folder* opened = FolderOf(folder, &error);
    if (!opened) return posix::StatusOf(error);
    Descriptor fd(OpenReadable(opened->fdNumber()));
    if (fd.get() < 0) return posix::StatusOf(errno);
    if (int lockError = TryLock(fd.get())) return posix::StatusOf(lockError);
    *lock = std::make_unique<PosixFolderLock>(fd.Release());
    return IoStatus::Ok();
}

std::unique_ptr<FileSystem> MakeNativeFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace vardeck
