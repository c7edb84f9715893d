// PosixFileSystem::OpenAhead: the files of a list opened, and their first
// bytes read, by a few threads ahead of their use, for a disk that serves
// several requests at once. Only the threads' clean successes are used: any
// file a thread could not open and read as a regular file under the name
// first guessed is opened by Open when it is asked for, so every failure and
// every fallback (another letter case, a link, a lock) is met exactly as when
// each file is opened in turn.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix_file_system.h"
#include "platform/work_ahead.h"

namespace vardeck {
namespace {

using posix::Descriptor;

constexpr std::size_t kThreads = 8;
constexpr std::size_t kWindow = 64;

// An opened file whose first bytes were read already.
class FileReadAhead : public ReadableFile {
public:
    FileReadAhead(Descriptor fd, const struct stat& st, std::vector<std::uint8_t> head)
        : fd_(std::move(fd)), identity_(posix::IdentityOf(st)), head_(std::move(head)) {}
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
    struct stat st {};
    std::vector<std::uint8_t> head;
};

// Reads the head as Open and a read would, under the file's lock where the
// mode takes one; the lock is let go at once, and taken again when the file's
// turn comes, so that no thread holds a file the caller may be asking for.
void OpenAndReadHead(Pending& file, OpenMode mode, std::size_t headBytes) {
    if (!file.folder) return;
    const int flags = (mode == OpenMode::ReadWriteShared ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    Descriptor fd(openat(file.folder->get(), file.name.c_str(), flags));
    if (fd.get() < 0 || fstat(fd.get(), &file.st) != 0 || !S_ISREG(file.st.st_mode)) return;
    const bool locks = mode == OpenMode::ReadExclusive;
    if (locks && posix::TryLock(fd.get()) != 0) return;
    file.head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(headBytes, file.st.st_size)));
    std::size_t got = 0;
    const int error = posix::ReadFully(fd.get(), file.head.data(), file.head.size(), &got);
    if (locks && flock(fd.get(), LOCK_UN) != 0) return;
    if (error != 0) return;
    file.head.resize(got);
    file.fd = std::move(fd);
}

class PosixFilesAhead : public FilesAhead {
public:
    PosixFilesAhead(PosixFileSystem& fs, std::vector<FilePath> files, std::vector<Pending> pending, OpenMode mode,
                    std::size_t headBytes)
        : fs_(fs),
          files_(std::move(files)),
          pending_(std::move(pending)),
          mode_(mode),
          work_(pending_.size(), kThreads, kWindow,
                [this, headBytes](std::size_t i) { OpenAndReadHead(pending_[i], mode_, headBytes); }) {}

    IoStatus Next(std::unique_ptr<ReadableFile>* opened) override {
        if (next_ == files_.size()) return {EINVAL};
        const std::size_t i = next_++;
        work_.Take(i);
        IoStatus status = Use(i, opened);
        if (status.error == EWOULDBLOCK) {
            // A thread may be reading a later file of the list that is this
            // one under another name; with none at work, only another process
            // can hold it.
            const WorkAhead::Pause pause(work_);
            status = Use(i, opened);
        }
        return status;
    }

private:
    // The file as Open gives it now.
    IoStatus Use(std::size_t i, std::unique_ptr<ReadableFile>* opened) {
        Pending& file = pending_[i];
        if (file.fd.get() < 0) return fs_.Open(files_[i], mode_, opened);
        if (mode_ == OpenMode::ReadExclusive)
            if (int lockError = posix::TryLock(file.fd.get())) return {lockError};
        // Read before its turn: a file changed since is read again from its start.
        struct stat now {};
        if (fstat(file.fd.get(), &now) != 0) return {errno};
        if (posix::IdentityOf(now) != posix::IdentityOf(file.st)) {
            if (lseek(file.fd.get(), 0, SEEK_SET) != 0) return {errno};
            file.head.clear();
        }
        *opened = std::make_unique<FileReadAhead>(std::move(file.fd), now, std::move(file.head));
        return IoStatus::Ok();
    }

    PosixFileSystem& fs_;
    std::vector<FilePath> files_;
    std::vector<Pending> pending_;
    OpenMode mode_;
    WorkAhead work_;  // last: its threads stop before what they use goes
    std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<FilesAhead> PosixFileSystem::OpenAhead(std::vector<FilePath> files, OpenMode mode,
                                                       std::size_t headBytes) {
    std::vector<Pending> pending(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        int error = 0;
        Folder* folder = FolderOf(files[i].folder, &error);
        if (!folder || IsUnsafeComponent(files[i].leaf)) continue;
        pending[i].folder = folder->fd;
        pending[i].name = FirstGuess(*folder, files[i].leaf);
    }
    return std::make_unique<PosixFilesAhead>(*this, std::move(files), std::move(pending), mode, headBytes);
}

}  // namespace vardeck
