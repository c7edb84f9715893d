/*
 * Stages writes and deletions, then makes them one by one in the same order. Write fills a
 * temporary and Delete only checks its file; both record in after_ what the name will hold, so a
 * later change to that name is checked against the batch rather than the disk. MakeNext checks the
 * disk again before it renames or deletes, since time has passed since staging. next_ parts the
 * changes dealt with from those still waiting.
 */
#include "platform/posix/posix_write_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_flush.h"
#include "platform/text_case.h"

namespace vardeck {

using posix::Descriptor;

// Changes before next_ were made or dropped already; only the waiting ones can still have a
// temporary to delete.
PosixWriteBatch::~PosixWriteBatch() {
    for (std::size_t i = next_; i < changes_.size(); ++i) Drop(changes_[i]);
}

PosixWriteBatch::Change PosixWriteBatch::Begin(const PosixFileSystem::Folder& folder,
                                               const std::optional<FileIdentity>* expected) {
    Change change;
    change.folderKey = folder.key;
    change.folder = folder.fd;
    change.checked = expected != nullptr;
    if (expected) change.expected = *expected;
    return change;
}

// The name is copied into after_ before the change is moved into the list. No identity in leaves
// means the name will be free.
void PosixWriteBatch::Stage(Change change, const std::string& key, std::optional<FileIdentity> leaves) {
    after_[key] = Outcome{change.name, leaves};
    changes_.push_back(std::move(change));
}

IoStatus PosixWriteBatch::Write(const FilePath& file, std::span<const std::uint8_t> data,
                                const std::optional<FileIdentity>* expected, FileIdentity* staged) {
    int error = 0;
    PosixFileSystem::Folder* folder = fs_.FolderOf(file.folder, &error);
    if (!folder) return posix::StatusOf(ENOENT);
    if (IsUnsafeComponent(file.leaf)) return posix::StatusOf(EINVAL);
    const int dir = folder->fdNumber();
    // The key folds letter case, so changes to a.txt and A.TXT in one folder meet at the same
    // entry of after_.
    const std::string key = folder->key + "/" + FoldCase(file.leaf);
    const auto target = fs_.LookUp(*folder, file.leaf);
    Change change = Begin(*folder, expected ? &*expected : nullptr);
    change.name = target.name;
    if (auto pending = after_.find(key); pending != after_.end()) {
        // The file compared is the one the earlier changes of the batch leave there.
        if (expected && *expected != pending->second.identity) return posix::StatusOf(ESTALE);
        // The spelling the earlier change uses is kept, so that both act on one directory entry
        // and not on two differing in case.
        change.name = pending->second.name;
        change.afterOwnChange = true;
    } else {
        Descriptor old;
        // This look only refuses early: old ends with this block, and Rename guards the target
        // again.
        if (int guardError = posix::GuardTarget(dir, target.name, target.st, target.exists, &old)) return posix::StatusOf(guardError);
        if (expected && posix::FoundThere(target.exists, target.st, old) != *expected) return posix::StatusOf(ESTALE);
    }

    int fd = fs_.CreateTemporary(*folder, &change.temporary);
    if (fd < 0) return posix::StatusOf(-fd);
    Descriptor out(fd);
    if (target.exists && S_ISREG(target.st.st_mode)) error = posix::TakeOwnerAndMode(fd, target.st);
    if (!error) error = posix::WriteAll(fd, data.data(), data.size());
    struct stat st {};
    // Taken after the last write, so that the identity describes the finished file.
    if (!error && fstat(fd, &st) != 0) error = errno;
    // Some file systems report a failed write only at close, so its result counts like any other
    // error.
    if (!error) error = out.Close();
    if (error) {
        Drop(change);
        return posix::StatusOf(error);
    }
    *staged = posix::IdentityOf(st);
    Stage(std::move(change), key, *staged);
    return IoStatus::Ok();
}

IoStatus PosixWriteBatch::Delete(const FilePath& file, const FileIdentity& expected) {
    int error = 0;
    PosixFileSystem::Folder* folder = fs_.FolderOf(file.folder, &error);
    if (!folder || IsUnsafeComponent(file.leaf)) return posix::StatusOf(ENOENT);
    const std::string key = folder->key + "/" + FoldCase(file.leaf);
    const std::optional<FileIdentity> expectedFile = expected;
    Change change = Begin(*folder, &expectedFile);
    if (auto pending = after_.find(key); pending != after_.end()) {
        // A deletion staged earlier leaves no identity: deleting the same name twice in a batch
        // gives ENOENT the second time, though the file is still on disk.
        if (!pending->second.identity) return posix::StatusOf(ENOENT);
        if (*pending->second.identity != expected) return posix::StatusOf(ESTALE);
        change.name = pending->second.name;
        change.afterOwnChange = true;
    } else {
        int fd = fs_.OpenResolved(*folder, file.leaf, O_RDONLY | O_NONBLOCK, &change.name);
        // Removing a name needs rights on the folder, not on the file, so an unreadable file goes
        // on to the check without a descriptor.
        if (fd < 0 && fd != -EACCES) return posix::StatusOf(-fd);
        const Descriptor held(fd >= 0 ? fd : -1);
        if (int checkError = posix::CheckDeletion(folder->fdNumber(), change.name, held.get(), &expected,
                                                  posix::Compare::WholeIdentity))
            return posix::StatusOf(checkError);
    }
    Stage(std::move(change), key, std::nullopt);
    return IoStatus::Ok();
}

// Takes only waiting writes not flushed before, so it may be called again after more are staged. A
// failure is not reported here: it stays with its change until Rename returns it.
void PosixWriteBatch::Flush() {
    std::vector<posix::NamedFile> files;
    std::vector<Change*> writes;
    for (std::size_t i = next_; i < changes_.size(); ++i) {
        Change& change = changes_[i];
        if (change.temporary.empty() || change.flushed) continue;
        files.push_back({change.folder->get(), change.temporary});
        writes.push_back(&change);
    }
    const std::vector<int> errors = posix::FlushFiles(files);
    // files and writes were filled together, so errors[i] belongs to writes[i].
    for (std::size_t i = 0; i < writes.size(); ++i) {
        writes[i]->flushed = true;
        writes[i]->flushError = errors[i];
    }
}

// Call only while Done() is false; the index is not checked. next_ moves on before the change is
// tried, so a failed change is dropped and not tried again. The result is held by value because
// ForgetIfDone may clear the list that change refers to.
IoStatus PosixWriteBatch::MakeNext() {
    Change& change = changes_[next_++];
    const IoStatus made = change.temporary.empty() ? Remove(change) : Rename(change);
    if (!made.ok()) Drop(change);
    ForgetIfDone();
    return made;
}

void PosixWriteBatch::SkipNext() {
    Drop(changes_[next_++]);
    ForgetIfDone();
}

// With three changes staged, after_ is kept through the first two and cleared after the third,
// even if some failed or were skipped.
void PosixWriteBatch::ForgetIfDone() {
    if (!Done()) return;
    changes_.clear();
    after_.clear();
    next_ = 0;
}

// The last look before the rename is the one that counts: the file replaced is
// the file expected, and no other process holds it.
IoStatus PosixWriteBatch::Rename(Change& change) {
    const int dir = change.folder->get();
    if (!change.flushed) {
        // Made without a Flush first: flushed on its own, never named unflushed.
        const posix::NamedFile alone[] = {{dir, change.temporary}};
        change.flushError = posix::FlushFiles(alone).front();
        change.flushed = true;
    }
    if (change.flushError) return posix::StatusOf(change.flushError);
    struct stat st {};
    // A symbolic link at the name is seen as itself, not as the file it leads to.
    const bool exists = fstatat(dir, change.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    Descriptor old;
    if (int guardError = posix::GuardTarget(dir, change.name, st, exists, &old)) return posix::StatusOf(guardError);
    if (change.checked) {
        const std::optional<FileIdentity> found = posix::FoundThere(exists, st, old);
        // A file the batch itself put there is known by its inode: the rename may have touched its times.
        const bool same = change.afterOwnChange && change.expected
                              ? found && posix::StillAt(dir, change.name, *change.expected)
                              : found == change.expected;
        if (!same) return posix::StatusOf(ESTALE);
    }
    // Both names are in one folder, so the rename replaces the old file in one step: a reader
    // finds the old content or the new, never a part.
    if (renameat(dir, change.temporary.c_str(), dir, change.name.c_str()) != 0) return posix::StatusOf(errno);
    change.temporary.clear();
    fs_.NoteCreated(change.folderKey, change.name, FolderListing::Type::Regular);
    return IoStatus::Ok();
}

IoStatus PosixWriteBatch::Remove(Change& change) {
    const int dir = change.folder->get();
    const int fd = openat(dir, change.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // O_NOFOLLOW gives ELOOP where a symbolic link now stands at the name; the file expected is
    // then reported as gone.
    if (fd < 0 && errno != EACCES) return posix::StatusOf(errno == ELOOP ? ENOENT : errno);
    const Descriptor held(fd);
    // A write staged before this deletion has been renamed into place by now, which may have
    // changed its times, so only the inode is compared.
    const auto compare = change.afterOwnChange ? posix::Compare::SameInode : posix::Compare::WholeIdentity;
    if (int checkError = posix::CheckDeletion(dir, change.name, held.get(), &*change.expected, compare))
        return posix::StatusOf(checkError);
    if (unlinkat(dir, change.name.c_str(), 0) != 0) return posix::StatusOf(errno);
    fs_.NoteRemoved(change.folderKey, change.name);
    return IoStatus::Ok();
}

// A deletion has no temporary, so dropping it touches nothing on disk.
void PosixWriteBatch::Drop(const Change& change) {
    if (!change.temporary.empty()) unlinkat(change.folder->get(), change.temporary.c_str(), 0);
}

}  // namespace vardeck
