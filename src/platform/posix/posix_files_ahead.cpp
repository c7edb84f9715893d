// PosixFileSystem::OpenAhead: the files of a list opened (and locked, where
// the mode locks) and the small ones read whole, by a few threads ahead of their
// use (on the other processors while the files come from the cache, several
// requests in flight while they come from a disk). Only the threads'
// clean successes are used: any file a thread could not open, lock and read
// as a regular file under the name first guessed is opened by Open when it is
// asked for, so every failure and every fallback (another letter case, a link,
// a lock held by another process) is met exactly as when each file is opened
// in turn. The threads make the system calls Open and a read would make.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/posix_file_system.h"
#include "platform/work_ahead.h"

namespace vardeck {
namespace {

using posix::Descriptor;

// From the cache the usual few threads keep the processors busy; from a cold
// disk, which serves many requests at once, more in flight shorten the wait. The
// process's count of blocks read from the disk tells which it is (the time
// an open takes does not: a thread that waited for a processor is slow too).
constexpr std::size_t kMoreThreadsForADisk = 12;
constexpr std::size_t kWindow = 128;
constexpr std::size_t kOpensBetweenLooks = 256;

long BlocksReadSoFar() {
    rusage usage {};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_inblock : 0;
}

// An opened file whose first bytes were read already.
class FileReadAhead : public ReadableFile {
public:
    FileReadAhead(Descriptor fd, const FileIdentity& identity, std::vector<std::uint8_t> head)
        : fd_(std::move(fd)), identity_(identity), head_(std::move(head)) {}
    std::uint64_t Size() const override { return identity_.size; }
    FileIdentity Identity() const override { return identity_; }

    IoStatus Read(void* buffer, std::size_t count, std::size_t* got) override {
        const std::size_t fromHead = std::min(count, head_.size() - position_);
        if (fromHead > 0) std::memcpy(buffer, head_.data() + position_, fromHead);
        position_ += fromHead;
        std::size_t fromFile = 0;
        // The descriptor stands just after the head: what is left is read from there.
        const int error = fromHead < count ? posix::ReadFully(fd_.get(), static_cast<char*>(buffer) + fromHead,
                                                              count - fromHead, &fromFile)
                                           : 0;
        *got = fromHead + fromFile;
        return posix::StatusOf(error);
    }

private:
    Descriptor fd_;
    FileIdentity identity_;
    std::vector<std::uint8_t> head_;
    std::size_t position_ = 0;
};

// One file of the list: where a thread is to look (no folder: Open does it
// all when asked), and what the thread found.
struct Pending {
    PosixFileSystem::ThreadLookup at;
    Descriptor fd;
    FileIdentity identity;
    std::vector<std::uint8_t> head;  // room made by the caller's thread, filled by a thread
    bool whole = false;  // head holds the file whole
    bool letGo = false;  // its lock was let go for an earlier file of the list
};

// Opens (and reads a small file whole) as Open and a read would, taking the lock where the
// mode takes one; the file is held from then until it is used.
void OpenAndReadHead(Pending& file, OpenMode mode, std::size_t headBytes) {
    if (!file.at.folder) return;
    struct stat st {};
    Descriptor fd = posix::OpenCleanly(file.at.folder->get(), file.at.name,
                                       mode == OpenMode::ReadWriteShared ? O_RDWR : O_RDONLY,
                                       mode == OpenMode::ReadExclusive, &st);
    if (fd.get() < 0) return;
    file.identity = posix::IdentityOf(st);
    // A longer file is read at its turn: a head read now and a rest read then
    // could be of two contents.
    if (file.identity.size <= headBytes) {
        file.head.resize(headBytes);
        std::size_t got = 0;
        // Not as long as it was a moment ago: left to Open at its turn.
        if (posix::ReadFully(fd.get(), file.head.data(), file.head.size(), &got, file.identity.size) != 0 ||
            got != file.identity.size)
            return;
        file.head.resize(got);
        file.whole = true;
    }
    file.fd = std::move(fd);
}

// The threads start at once: from the cache their system calls run on another
// processor while the caller uses the files in turn; from a cold disk several
// requests are in flight.
class PosixFilesAhead : public FilesAhead {
public:
    PosixFilesAhead(PosixFileSystem& fs, std::span<const FilePath> files, OpenMode mode, std::size_t headBytes,
                    std::vector<Pending> pending)
        : fs_(fs), files_(files), mode_(mode), blocksReadBefore_(BlocksReadSoFar()), pending_(std::move(pending)),
          work_(std::make_unique<WorkAhead>(pending_.size(), kThreadsAhead, kWindow, [this, headBytes](std::size_t k) {
              OpenAndReadHead(pending_[k], mode_, headBytes);
          })) {}

    IoStatus Next(std::unique_ptr<ReadableFile>* opened) override {
        if (next_ == files_.size()) return posix::StatusOf(EINVAL);
        return Hand(Take(), opened);
    }

    IoStatus NextClosed(FileIdentity* identity) override {
        if (next_ == files_.size()) return posix::StatusOf(EINVAL);
        const std::size_t k = Take();
        Pending& file = pending_[k];
        // Opened cleanly by a thread, and not let go since: as it was found then.
        if (file.fd.get() >= 0 && !file.letGo) {
            *identity = file.identity;
            (void)file.fd.Close();
            return IoStatus::Ok();
        }
        std::unique_ptr<ReadableFile> opened;
        const IoStatus status = Hand(k, &opened);
        if (opened) *identity = opened->Identity();
        return status;
    }

private:
    // The number of the next file, once the threads are through with it.
    std::size_t Take() {
        const std::size_t k = next_++;
        if (!grown_ && k % kOpensBetweenLooks == kOpensBetweenLooks - 1) GrowForADisk();
        work_->Take(k);
        return k;
    }

    // File k as Open gives it now.
    IoStatus Hand(std::size_t k, std::unique_ptr<ReadableFile>* opened) {
        IoStatus status = Use(pending_[k], files_[k], opened);
        if (status.Is(IoCondition::Locked) && mode_ == OpenMode::ReadExclusive) {
            // A later file of the list may be this one under another name, held
            // ahead of its turn: with every later file let go, only another
            // process can hold it.
            const WorkAhead::Pause pause(*work_);
            LetGoAfter(k);
            status = Use(pending_[k], files_[k], opened);
        }
        return status;
    }

    void GrowForADisk() {
        if (BlocksReadSoFar() == blocksReadBefore_) return;
        work_->AddThreads(kMoreThreadsForADisk);
        grown_ = true;
    }

    // The file as Open gives it now.
    IoStatus Use(Pending& file, const FilePath& path, std::unique_ptr<ReadableFile>* opened) {
        if (file.fd.get() < 0) return fs_.Open(path, mode_, opened);
        if (file.letGo)
            if (int lockError = posix::TryLock(file.fd.get())) return posix::StatusOf(lockError);
        // A file read whole is used as it was read then, unless it changed
        // while let go; another is identified at its turn.
        FileIdentity identity = file.identity;
        if (file.letGo || !file.whole) {
            struct stat st {};
            if (fstat(file.fd.get(), &st) != 0) return posix::StatusOf(errno);
            identity = posix::IdentityOf(st);
            if (file.whole && identity != file.identity) {
                if (lseek(file.fd.get(), 0, SEEK_SET) != 0) return posix::StatusOf(errno);
                file.head.clear();
            }
        }
        *opened = std::make_unique<FileReadAhead>(std::move(file.fd), identity, std::move(file.head));
        return IoStatus::Ok();
    }

    // Lets go of the locks of the files held ahead of their turn after file k.
    void LetGoAfter(std::size_t k) {
        for (std::size_t j = k + 1; j < pending_.size(); ++j) {
            Pending& file = pending_[j];
            if (file.fd.get() < 0 || file.letGo) continue;
            flock(file.fd.get(), LOCK_UN);
            file.letGo = true;
        }
    }

    PosixFileSystem& fs_;
    std::span<const FilePath> files_;
    OpenMode mode_;
    std::size_t next_ = 0;
    const long blocksReadBefore_;  // by the process when the list began
    bool grown_ = false;
    std::vector<Pending> pending_;
    std::unique_ptr<WorkAhead> work_;  // last: its threads stop before what they use goes
};

}  // namespace

std::unique_ptr<FilesAhead> PosixFileSystem::OpenAhead(std::span<const FilePath> files, OpenMode mode,
                                                       std::size_t headBytes) {
    // A single file gains nothing from a thread.
    if (files.size() < 2) return OpensOneByOne(files, mode);
    // Here, on the caller's thread, which alone touches the folders opened.
    std::vector<Pending> pending(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        pending[i].at = LookupForThread(files[i]);
        if (!pending[i].at.folder) continue;
        // Made here: memory a thread takes for itself is new to the process each time.
        pending[i].head.reserve(headBytes);
    }
    return std::make_unique<PosixFilesAhead>(*this, files, mode, headBytes, std::move(pending));
}

}  // namespace vardeck
