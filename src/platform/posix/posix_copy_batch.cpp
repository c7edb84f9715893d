#include "platform/posix/posix_copy_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_flush.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

using posix::Descriptor;

}  // namespace

PosixCopyBatch::~PosixCopyBatch() {
    for (Pending& copy : pending_) Drop(copy);
}

CopyResult PosixCopyBatch::Copy(const FilePath& source, const FilePath& target) {
    return Make(source, target, Content::Copied);
}

CopyResult PosixCopyBatch::CopyBeforeReplacing(const FilePath& source, const FilePath& target) {
    return Make(source, target, Content::LinkedWherePossible);
}

CopyResult PosixCopyBatch::Make(const FilePath& source, const FilePath& target, Content content) {
    int folderError = 0;
    PosixFileSystem::Folder* sourceFolder = fs_.FolderOf(source.folder, &folderError);
    if (!sourceFolder || IsUnsafeComponent(source.leaf)) return {CopyOutcome::SourceMissing, posix::StatusOf(ENOENT)};
    const bool linkable = content == Content::LinkedWherePossible;
    PosixLockedAhead::Opened opened =
        ahead_ ? ahead_->Take(source, linkable ? &target : nullptr) : PosixLockedAhead::Opened{};
    if (opened.linked) return LinkedAhead(opened, source, target);
    if (opened.fd.get() < 0) {
        int fd = fs_.OpenResolved(*sourceFolder, source.leaf, O_RDONLY | O_NONBLOCK, &opened.name);
        if (fd == -ENOENT) return {CopyOutcome::SourceMissing, posix::StatusOf(ENOENT)};
        if (fd < 0) return {CopyOutcome::Failed, posix::StatusOf(-fd)};
        opened.fd = Descriptor(fd);
        if (fstat(fd, &opened.st) != 0) return {CopyOutcome::Failed, posix::StatusOf(errno)};
        if (!S_ISREG(opened.st.st_mode)) return {CopyOutcome::SourceMissing, posix::StatusOf(ENOENT)};
        if (int error = ahead_ ? ahead_->LockLettingGo(fd) : posix::TryLock(fd)) return {CopyOutcome::Failed, posix::StatusOf(error)};
    }
    const Descriptor input(std::move(opened.fd));
    const int in = input.get();
    const std::string& sourceName = opened.name;
    struct stat& st = opened.st;

    PosixFileSystem::Folder* targetFolder = fs_.FolderOf(target.folder, &folderError);
    if (!targetFolder) return {CopyOutcome::Failed, posix::StatusOf(ENOENT)};
    if (IsUnsafeComponent(target.leaf)) return {CopyOutcome::Failed, posix::StatusOf(EINVAL)};
    const std::string targetLeaf = NameInTarget(target, source, sourceName);
    auto existing = fs_.LookUpTarget(*targetFolder, targetLeaf);
    const int dir = targetFolder->fdNumber();
    // A second copy onto a name of the batch, or one lock more than a batch
    // holds, first names the copies made so far.
    if (pendingPaths_.count(targetFolder->key + "/" + existing.name) > 0 || heldLocks_ >= kMaxHeldLocks) {
        if (const IoStatus named = NameTheCopies(); !named.ok()) return {CopyOutcome::Failed, named};
        existing = fs_.LookUp(*targetFolder, targetLeaf);
    }
    CopyResult result{CopyOutcome::Copied, IoStatus::Ok()};
    result.actualName = sourceName;
    // The target may be the source itself under a second name, left by an
    // earlier run stopped before deleting it: the lock held on the source
    // guards it, and a second name of the same file is a copy made already.
    const bool targetIsSource = existing.exists && existing.st.st_dev == st.st_dev && existing.st.st_ino == st.st_ino;
    // A restore that finds the backup's own file at the name (a run stopped
    // before deleting it) has nothing to copy back, and needs no room for it.
    if (targetIsSource && failure_ == Failure::LeavesItOut) {
        result.identity = posix::IdentityOf(st);
        return result;
    }
    if (targetIsSource && content == Content::LinkedWherePossible) {
        result.identity = posix::IdentityOf(st);
        result.secondName = true;
        return result;
    }
    Descriptor old;
    if (!targetIsSource)
        if (int error = posix::GuardTarget(dir, existing.name, existing.st, existing.exists, &old))
            return {CopyOutcome::Failed, posix::StatusOf(error)};

    // A second name where no file stands takes its name at once: it holds no
    // data of its own to reach the disk first, and replaces nothing. Through
    // the descriptor where the source's own name no longer leads to it.
    const bool byName = linkable && !existing.exists &&
                        fs_.LinkByName(*targetFolder, existing.name, *sourceFolder, sourceName, &st);
    const bool named =
        byName || (linkable && !existing.exists && fs_.LinkOpenFile(*targetFolder, in, existing.name) == 0);
    std::string temporary;
    const bool linked = named || (linkable && fs_.LinkTemporary(*targetFolder, in, &temporary) == 0);
    if (linked && !byName) {
        // The link changed the file's status time: the identity is taken after it.
        if (fstat(in, &st) != 0) {
            const int error = errno;
            unlinkat(dir, named ? existing.name.c_str() : temporary.c_str(), 0);
            return {CopyOutcome::Failed, posix::StatusOf(error)};
        }
    } else if (!linked) {
        if (int error = WriteCopy(in, st, *targetFolder, &temporary)) return {CopyOutcome::Failed, posix::StatusOf(error)};
    }
    heldLocks_ += old.get() >= 0 ? 1 : 0;
    // Listed at once, so that a later name differing only in case finds this one.
    fs_.NoteCreated(targetFolder->key, existing.name, FolderListing::Type::Regular);
    // A copy named at once stands like any file the batch found; only a name
    // still to come from a rename is one a second copy must wait for.
    if (!named) {
        pendingPaths_.insert(targetFolder->key + "/" + existing.name);
        pending_.push_back({target, std::move(temporary), targetFolder->key, targetFolder->fd, existing.name,
                            existing.exists, std::move(old), linked});
    }
    result.identity = posix::IdentityOf(st);
    result.secondName = linked;
    result.namedAtFinish = !named;
    return result;
}

// A copy under the source's own name bears the letter case the source bears.
std::string PosixCopyBatch::NameInTarget(const FilePath& target, const FilePath& source, const std::string& sourceName) {
    return SameTextIgnoringCase(target.leaf, source.leaf) ? sourceName : target.leaf;
}

// The second name a thread gave the file held ahead, as the copy would have
// given it at once (see Make): the identity is the file's once linked.
CopyResult PosixCopyBatch::LinkedAhead(PosixLockedAhead::Opened& opened, const FilePath& source, const FilePath& target) {
    int error = 0;
    PosixFileSystem::Folder* targetFolder = fs_.FolderOf(target.folder, &error);
    const posix::Descriptor input(std::move(opened.fd));
    CopyResult result{CopyOutcome::Copied, IoStatus::Ok()};
    result.actualName = opened.name;
    result.identity = posix::IdentityOf(opened.st);
    result.secondName = true;
    if (targetFolder)
        fs_.NoteCreated(targetFolder->key, NameInTarget(target, source, opened.name), FolderListing::Type::Regular);
    return result;
}

// The copy's data, mode and times, under a new temporary name; 0 or an errno.
int PosixCopyBatch::WriteCopy(int in, const struct stat& st, PosixFileSystem::Folder& folder, std::string* temporary) {
    int fd = fs_.CreateTemporary(folder, temporary);
    if (fd < 0) return -fd;
    Descriptor out(fd);
    int error = posix::CopyContent(in, fd);
    if (!error) error = posix::TakeOwnerAndMode(fd, st);
    if (!error) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (futimens(fd, times) != 0) error = errno;
    }
    if (!error && flush_ == Flush::EachCopy && fdatasync(fd) != 0) error = errno;
    // The disk starts on the data while the next copies are made; Finish waits for it.
    if (!error && flush_ == Flush::Together) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (!error) error = out.Close();
    if (error) unlinkat(folder.fdNumber(), temporary->c_str(), 0);
    return error;
}

void PosixCopyBatch::SourcesToCome(std::span<const FilePath> sources) {
    ahead_.reset();
    if (sources.size() >= 2) ahead_ = std::make_unique<PosixLockedAhead>(fs_, sources);
}

void PosixCopyBatch::CopiesToCome(std::span<const FileLink> copies) {
    ahead_.reset();
    if (copies.size() >= 2) ahead_ = std::make_unique<PosixLockedAhead>(fs_, copies);
}

IoStatus PosixCopyBatch::Finish() {
    // What comes after the batch finds no source held by it.
    ahead_.reset();
    return NameTheCopies();
}

// The data reaches the disk before any copy takes its name: a copy cut short
// by a power failure must never stand as an empty or partial file that a
// restore would later copy over a good one. The names themselves are made
// durable by the caller's Sync before it destroys what the copies protect.
IoStatus PosixCopyBatch::NameTheCopies() {
    std::vector<Pending> batch = std::move(pending_);
    pending_.clear();
    pendingPaths_.clear();
    heldLocks_ = 0;
    if (batch.empty()) return IoStatus::Ok();
    if (failure_ == Failure::LeavesItOut) {
        NameEachItCan(batch);
        return IoStatus::Ok();
    }

    // Only the batch's own files: a neighbour's writes pending on the same
    // file system are not the batch's to wait for.
    int error = 0;
    for (int flushError : FlushData(batch))
        if (!error) error = flushError;
    for (Pending& copy : batch) {
        const int dir = copy.folder->get();
        if (!error && renameat(dir, copy.temporary.c_str(), dir, copy.name.c_str()) != 0) error = errno;
        if (error) Drop(copy);
    }
    return posix::StatusOf(error);
}

// A restore brings back every file it can: one copy that cannot be flushed or
// named spoils no other. Once named, the folders are flushed, so that a
// restore reported done stays done.
void PosixCopyBatch::NameEachItCan(std::vector<Pending>& batch) {
    const std::vector<int> flushed = FlushData(batch);
    std::vector<int> folders;
    std::vector<const Pending*> named;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        Pending& copy = batch[i];
        const int dir = copy.folder->get();
        if (flushed[i] == 0 && renameat(dir, copy.temporary.c_str(), dir, copy.name.c_str()) == 0) {
            folders.push_back(dir);
            named.push_back(&copy);
            continue;
        }
        Drop(copy);
        leftOut_.push_back(copy.target);
    }
    const std::vector<int> errors = posix::FlushFolders(folders);
    for (std::size_t i = 0; i < named.size(); ++i)
        if (errors[i] != 0) leftOut_.push_back(named[i]->target);
}

// A second name of a file holds no data the batch wrote: the file is as
// durable as it was, and the names are the caller's to flush.
std::vector<int> PosixCopyBatch::FlushData(const std::vector<Pending>& batch) const {
    std::vector<int> errors(batch.size(), 0);
    if (flush_ == Flush::EachCopy) return errors;  // flushed as each was made
    std::vector<posix::NamedFile> files;
    std::vector<std::size_t> written;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (batch[i].secondName) continue;
        files.push_back({batch[i].folder->get(), batch[i].temporary});
        written.push_back(i);
    }
    const std::vector<int> flushed = posix::FlushFiles(files);
    for (std::size_t k = 0; k < written.size(); ++k) errors[written[k]] = flushed[k];
    return errors;
}

std::vector<FilePath> PosixCopyBatch::TakeLeftOut() { return std::exchange(leftOut_, {}); }

void PosixCopyBatch::Drop(Pending& copy) {
    unlinkat(copy.folder->get(), copy.temporary.c_str(), 0);
    if (!copy.replaces) fs_.NoteRemoved(copy.folderKey, copy.name);
}

}  // namespace vardeck
