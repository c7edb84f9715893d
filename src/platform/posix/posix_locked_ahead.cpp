#include "platform/posix/posix_locked_ahead.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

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
    for (const FilePath& file : files) items_.push_back({file, fs.LookupForThread(file), {}, false});
    work_ = std::make_unique<WorkAhead>(items_.size(), kThreadsAhead, kWindow,
                                        [this](std::size_t k) { Open(items_[k]); });
}

// As a copy or a deletion opens a file: read-only, never through a link, a regular file, locked.
void PosixLockedAhead::Open(Item& item) {
    if (!item.at.folder) return;
    struct stat st {};
    posix::Descriptor fd = posix::OpenCleanly(item.at.folder->get(), item.at.name, O_RDONLY, true, &st);
    if (fd.get() >= 0) item.opened = {std::move(fd), item.at.name, st};
}

PosixLockedAhead::Opened PosixLockedAhead::Take(const FilePath& file) {
    std::size_t found = next_;
    while (found < items_.size() && found < next_ + kLookAhead && !SamePath(items_[found].path, file)) ++found;
    if (found == items_.size() || found == next_ + kLookAhead) return {};
    for (; next_ < found; ++next_) {
        work_->Take(next_);
        items_[next_].opened = {};
    }
    work_->Take(next_);
    Item& item = items_[next_++];
    Opened opened = std::move(item.opened);
    if (opened.fd.get() >= 0 && item.letGo && posix::TryLock(opened.fd.get()) != 0) return {};
    return opened;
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
