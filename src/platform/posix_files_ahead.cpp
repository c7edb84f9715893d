// PosixFileSystem::OpenAhead: the files of a list opened (and locked, where
// the mode locks) and their first bytes read, by a few threads ahead of their
// use, for a disk that serves several requests at once. Only the threads'
// clean successes are used: any file a thread could not open, lock and read
// as a regular file under the name first guessed is opened by Open when it is
// asked for, so every failure and every fallback (another letter case, a link,
// a lock held by another process) is met exactly as when each file is opened
// in turn. The threads make the system calls Open and a read would make.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>

#include "platform/posix_file_system.h"
#include "platform/work_ahead.h"

namespace vardeck {
namespace {

using posix::Descriptor;

constexpr std::size_t kThreads = 4;
constexpr std::size_t kWindow = 128;
// Far longer than an open from the cache, far shorter than a disk's seek. One
// slow open alone may be this thread waiting for a processor; a few among the
// last opens are the disk (a cold disk reads many files' details at once, so
// the slow ones need not come in a row).
constexpr std::chrono::microseconds kSlowOpen{300};
constexpr int kSlowOpensToStart = 3;
constexpr std::size_t kOpensCounted = 32;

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
        return {error};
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
    std::shared_ptr<Descriptor> folder;
    std::string name;
    Descriptor fd;
    FileIdentity identity;
    std::vector<std::uint8_t> head;  // room made by the caller's thread, filled by a thread
    bool letGo = false;  // its lock was let go for an earlier file of the list
};

// Opens and reads the head as Open and a read would, taking the lock where the
// mode takes one; the file is held from then until it is used.
void OpenAndReadHead(Pending& file, OpenMode mode, std::size_t headBytes) {
    if (!file.folder) return;
    const int flags = (mode == OpenMode::ReadWriteShared ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    Descriptor fd(openat(file.folder->get(), file.name.c_str(), flags));
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (mode == OpenMode::ReadExclusive && posix::TryLock(fd.get()) != 0) return;
    file.identity = posix::IdentityOf(st);
    file.head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(headBytes, file.identity.size)));
    std::size_t got = 0;
    if (posix::ReadFully(fd.get(), file.head.data(), file.head.size(), &got) != 0) return;
    file.head.resize(got);
    file.fd = std::move(fd);
}

using Prepare = std::function<std::vector<Pending>(std::span<const FilePath>)>;

// Opens each file itself while the cache answers; once a few of the last took
// long (the disk answered them), the rest of the list goes to the threads.
class PosixFilesAhead : public FilesAhead {
public:
    PosixFilesAhead(PosixFileSystem& fs, std::span<const FilePath> files, OpenMode mode, std::size_t headBytes,
                    Prepare prepare)
        : fs_(fs), files_(files), mode_(mode), headBytes_(headBytes), prepare_(std::move(prepare)) {}

    IoStatus Next(std::unique_ptr<ReadableFile>* opened) override {
        if (next_ == files_.size()) return {EINVAL};
        const std::size_t i = next_++;
        if (!work_) {
            const auto start = std::chrono::steady_clock::now();
            const IoStatus status = fs_.Open(files_[i], mode_, opened);
            if (i % kOpensCounted == 0) slowOpens_ = 0;
            if (std::chrono::steady_clock::now() - start > kSlowOpen) ++slowOpens_;
            if (slowOpens_ == kSlowOpensToStart && next_ < files_.size()) StartThreads();
            return status;
        }
        const std::size_t k = i - first_;
        work_->Take(k);
        IoStatus status = Use(pending_[k], files_[i], opened);
        if (status.error == EWOULDBLOCK && mode_ == OpenMode::ReadExclusive) {
            // A later file of the list may be this one under another name, held
            // ahead of its turn: with every later file let go, only another
            // process can hold it.
            const WorkAhead::Pause pause(*work_);
            LetGoAfter(k);
            status = Use(pending_[k], files_[i], opened);
        }
        return status;
    }

private:
    void StartThreads() {
        first_ = next_;
        pending_ = prepare_(files_.subspan(first_));
        work_ = std::make_unique<WorkAhead>(pending_.size(), kThreads, kWindow, [this](std::size_t k) {
            OpenAndReadHead(pending_[k], mode_, headBytes_);
        });
    }

    // The file as Open gives it now.
    IoStatus Use(Pending& file, const FilePath& path, std::unique_ptr<ReadableFile>* opened) {
        if (file.fd.get() < 0) return fs_.Open(path, mode_, opened);
        FileIdentity identity = file.identity;
        if (file.letGo) {
            if (int lockError = posix::TryLock(file.fd.get())) return {lockError};
            // Changed while it was let go: read again from its start.
            struct stat st {};
            if (fstat(file.fd.get(), &st) != 0) return {errno};
            identity = posix::IdentityOf(st);
            if (identity != file.identity) {
                if (lseek(file.fd.get(), 0, SEEK_SET) != 0) return {errno};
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
    std::size_t headBytes_;
    Prepare prepare_;
    std::size_t next_ = 0;
    int slowOpens_ = 0;  // among the opens counted since the last kOpensCounted began
    std::size_t first_ = 0;  // the first file given to the threads
    std::vector<Pending> pending_;
    std::unique_ptr<WorkAhead> work_;  // last: its threads stop before what they use goes
};

}  // namespace

std::unique_ptr<FilesAhead> PosixFileSystem::OpenAhead(std::span<const FilePath> files, OpenMode mode,
                                                       std::size_t headBytes) {
    // Runs on the caller's thread, which alone touches the folders opened.
    auto prepare = [this, headBytes](std::span<const FilePath> rest) {
        std::vector<Pending> pending(rest.size());
        for (std::size_t i = 0; i < rest.size(); ++i) {
            int error = 0;
            Folder* folder = FolderOf(rest[i].folder, &error);
            if (!folder || IsUnsafeComponent(rest[i].leaf)) continue;
            pending[i].folder = folder->fd;
            pending[i].name = FirstGuess(*folder, rest[i].leaf);
            // Made here: memory a thread takes for itself is new to the process each time.
            pending[i].head.reserve(headBytes);
        }
        return pending;
    };
    return std::make_unique<PosixFilesAhead>(*this, files, mode, headBytes, std::move(prepare));
}

}  // namespace vardeck
