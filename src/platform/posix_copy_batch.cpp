#include "platform/posix_copy_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix_file_system.h"

namespace vardeck {
namespace {

using posix::Descriptor;

// Makes everything written to the file systems holding the folders durable,
// with one flush for each file system.
int SyncFileSystemsOf(const std::vector<std::string>& folders) {
    std::vector<dev_t> synced;
    for (const std::string& folder : folders) {
        Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || fstat(fd.get(), &st) != 0) return errno;
        if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
        if (syncfs(fd.get()) != 0) return errno;
        synced.push_back(st.st_dev);
    }
    return 0;
}

}  // namespace

PosixCopyBatch::~PosixCopyBatch() {
    for (Pending& copy : pending_) Drop(copy);
}

CopyResult PosixCopyBatch::Copy(const FilePath& source, const FilePath& target) {
    auto sourceFolder = fs_.ResolveFolder(source.folder);
    if (!sourceFolder || IsUnsafeComponent(source.leaf)) return {CopyOutcome::SourceMissing, ENOENT};
    std::string sourceName;
    int in = fs_.OpenResolved(*sourceFolder, source.leaf, O_RDONLY | O_NONBLOCK, &sourceName);
    if (in == -ENOENT) return {CopyOutcome::SourceMissing, ENOENT};
    if (in < 0) return {CopyOutcome::Failed, -in};
    Descriptor input(in);
    struct stat st {};
    if (fstat(in, &st) != 0) return {CopyOutcome::Failed, errno};
    if (!S_ISREG(st.st_mode)) return {CopyOutcome::SourceMissing, ENOENT};
    if (int error = posix::TryLock(in)) return {CopyOutcome::Failed, error};

    auto targetFolder = fs_.ResolveFolder(target.folder);
    if (!targetFolder) return {CopyOutcome::Failed, ENOENT};
    if (IsUnsafeComponent(target.leaf)) return {CopyOutcome::Failed, EINVAL};
    auto existing = fs_.LookUp(*targetFolder, target.leaf);
    // A second copy onto a name of the batch, or one lock more than a batch
    // holds, first names the copies made so far.
    if (pendingPaths_.count(existing.path) > 0 || heldLocks_ >= kMaxHeldLocks) {
        if (const IoStatus named = Finish(); !named.ok()) return {CopyOutcome::Failed, named.error};
        existing = fs_.LookUp(*targetFolder, target.leaf);
    }
    Descriptor old;
    if (int error = posix::GuardTarget(existing.st, existing.exists, existing.path, &old))
        return {CopyOutcome::Failed, error};

    std::string temporary;
    int fd = fs_.CreateTemporary(*targetFolder, &temporary);
    if (fd < 0) return {CopyOutcome::Failed, -fd};
    Descriptor out(fd);
    int error = posix::CopyContent(in, fd);
    if (!error) error = posix::TakeOwnerAndMode(fd, st);
    if (!error) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (futimens(fd, times) != 0) error = errno;
    }
    if (!error && flush_ == Flush::EachCopy && fdatasync(fd) != 0) error = errno;
    if (!error) error = out.Close();
    if (error) {
        unlink(temporary.c_str());
        return {CopyOutcome::Failed, error};
    }
    heldLocks_ += old.get() >= 0 ? 1 : 0;
    pendingPaths_.insert(existing.path);
    // Listed at once, so that a later name differing only in case finds this one.
    fs_.NoteCreated(*targetFolder, existing.name, FolderListing::Type::Regular);
    pending_.push_back({std::move(temporary), *targetFolder, existing.name, existing.path, existing.exists,
                        std::move(old)});
    return {CopyOutcome::Copied, 0};
}

// The data reaches the disk before any copy takes its name: a copy cut short
// by a power failure must never stand as an empty or partial file that a
// restore would later copy over a good one. The names themselves are made
// durable by the caller's Sync before it destroys what the copies protect.
IoStatus PosixCopyBatch::Finish() {
    std::vector<Pending> batch = std::move(pending_);
    pending_.clear();
    pendingPaths_.clear();
    heldLocks_ = 0;
    if (batch.empty()) return IoStatus::Ok();

    int error = 0;
    if (flush_ == Flush::Together) {
        std::vector<std::string> folders;
        for (const Pending& copy : batch)
            if (std::find(folders.begin(), folders.end(), copy.folderPath) == folders.end())
                folders.push_back(copy.folderPath);
        error = SyncFileSystemsOf(folders);
    }
    for (Pending& copy : batch) {
        if (!error && rename(copy.temporary.c_str(), copy.path.c_str()) != 0) error = errno;
        if (error) Drop(copy);
    }
    return {error};
}

void PosixCopyBatch::Drop(Pending& copy) {
    unlink(copy.temporary.c_str());
    if (!copy.replaces) fs_.NoteRemoved(copy.folderPath, copy.name);
}

}  // namespace vardeck
