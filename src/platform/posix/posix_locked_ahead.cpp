#include "platform/posix/posix_locked_ahead.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_set>

#include "platform/text_case.h"

namespace vardeck {
namespace {

constexpr std::size_t kWindow = 128;
// A file passed over (copied already in the run, say) is left unused: the
// next file asked for is looked for this far.
constexpr std::size_t kLookAhead = 64;

bool SamePath(const FilePath& a, const FilePath& b) {
    return a.leaf == b.leaf && a.folder.folders == b.folder.folders && a.folder.base.normal() == b.folder.base.normal();
}

}  // namespace

PosixLockedAhead::PosixLockedAhead(PosixFileSystem& fs, std::span<const FilePath> files) {
    // Here, on the caller's thread, which alone touches the folders opened.
    items_.reserve(files.size());
    for (const FilePath& file : files) items_.push_back({file, fs.LookupForThread(file), {}, {}, false});
    Start();
}

PosixLockedAhead::PosixLockedAhead(PosixFileSystem& fs, std::span<const FileLink> copies) {
    items_.reserve(copies.size());
    // One link ahead per name: a second copy onto a name waits for the first.
    std::unordered_set<std::string> targets;
    for (const FileLink& copy : copies) {
        Item item{copy.existing, fs.LookupForThread(copy.existing), {}, {}, false};
        int error = 0;
        PosixFileSystem::Folder* folder = item.at.folder ? fs.FolderOf(copy.link.folder, &error) : nullptr;
        if (folder && !IsUnsafeComponent(copy.link.leaf)) {
            // A copy under the source's own name bears the letter case the source bears.
            const std::string name =
                SameTextIgnoringCase(copy.link.leaf, copy.existing.leaf) ? item.at.name : copy.link.leaf;
            const std::optional<PosixFileSystem::Entry> listed = fs.Listed(*folder, name);
            if (listed && !listed->exists && targets.insert(folder->key + "/" + FoldCase(name)).second)
                item.target = {copy.link, folder->fd, name};
        }
        items_.push_back(std::move(item));
    }
    Start();
}

void PosixLockedAhead::Start() {
    work_ = std::make_unique<WorkAhead>(items_.size(), kThreadsAhead, kWindow,
                                        [this](std::size_t k) { Open(items_[k]); });
}

PosixLockedAhead::~PosixLockedAhead() {
    work_.reset();
    for (std::size_t k = next_; k < items_.size(); ++k) Unused(items_[k]);
}

// As a copy or a deletion opens a file: read-only, never through a link, a
// regular file, locked; then, as a copy links it, by name where no entry
// bears the target's name, the link checked to lead to the file held.
void PosixLockedAhead::Open(Item& item) {
    if (!item.at.folder) return;
    struct stat st {};
    posix::Descriptor fd = posix::OpenCleanly(item.at.folder->get(), item.at.name, O_RDONLY, true, &st);
    if (fd.get() < 0) return;
    item.opened = {std::move(fd), item.at.name, st, false};
    if (!item.target.folder) return;
    const int dir = item.target.folder->get();
    const char* name = item.target.name.c_str();
    if (linkat(item.at.folder->get(), item.at.name.c_str(), dir, name, 0) != 0) return;
    struct stat linked {};
    if (fstatat(dir, name, &linked, AT_SYMLINK_NOFOLLOW) == 0 && linked.st_dev == st.st_dev && linked.st_ino == st.st_ino) {
        item.opened.st = linked;
        item.opened.linked = true;
        return;
    }
    unlinkat(dir, name, 0);
}

void PosixLockedAhead::Unlink(Item& item) {
    if (!item.opened.linked) return;
    item.opened.linked = false;
    // Only the file it linked: what took the name since is not its to remove.
    const int dir = item.target.folder->get();
    struct stat now {};
    if (fstatat(dir, item.target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == item.opened.st.st_dev && now.st_ino == item.opened.st.st_ino)
        unlinkat(dir, item.target.name.c_str(), 0);
}

void PosixLockedAhead::Unused(Item& item) {
    Unlink(item);
    item.opened = {};
}

PosixLockedAhead::Opened PosixLockedAhead::Take(const FilePath& file, const FilePath* linkTarget) {
    std::size_t found = next_;
    while (found < items_.size() && found < next_ + kLookAhead && !SamePath(items_[found].path, file)) ++found;
    if (found == items_.size() || found == next_ + kLookAhead) return {};
    for (; next_ < found; ++next_) {
        work_->Take(next_);
        Unused(items_[next_]);
    }
    work_->Take(next_);
    Item& item = items_[next_++];
    if (item.opened.fd.get() >= 0 && item.letGo && posix::TryLock(item.opened.fd.get()) != 0) {
        Unused(item);
        return {};
    }
    if (item.opened.linked && !(linkTarget && SamePath(*linkTarget, item.target.path))) {
        Unlink(item);
        // The link and its removal changed its status time.
        fstat(item.opened.fd.get(), &item.opened.st);
    }
    return std::move(item.opened);
}

int PosixLockedAhead::LockLettingGo(int fd) {
    if (const int error = posix::TryLock(fd); error != EWOULDBLOCK) return error;
    // No thread opens or locks a file until the lock is taken or refused.
    const WorkAhead::Pause pause(*work_);
    for (std::size_t k = next_; k < items_.size(); ++k) {
        Item& item = items_[k];
        if (item.opened.fd.get() < 0 || item.letGo) continue;
        flock(item.opened.fd.get(), LOCK_UN);
        item.letGo = true;
    }
    return posix::TryLock(fd);
}

}  // namespace vardeck
