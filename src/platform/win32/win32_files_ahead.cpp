// Win32FileSystem::OpenAhead: the files of a list opened (with sharing denied,
// where the mode denies it) and the small ones read whole, by a few threads
// ahead of their use. The caller's thread finds each file's folder; a thread
// makes only the Win32 calls of the open and the read. Only a thread's clean
// success is used: any file a thread could not open and read as an ordinary
// file, and any file the run itself holds, is opened by Open when it is asked
// for, so every failure and every fallback (another letter case, a file
// another process holds) is met exactly as when each file is opened in turn.

#include <memory>
#include <vector>

#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_readable_file.h"
#include "platform/work_ahead.h"

namespace vardeck {
namespace {

using win32::Handle;

constexpr std::size_t kWindow = 128;

}  // namespace

class Win32FilesAhead : public FilesAhead {
public:
    // One file of the list: where a thread is to open it (none: Open does it all
    // when asked), and what the thread found.
    struct Pending {
        std::optional<Win32FileSystem::Target> target;
        Handle handle;
        FileIdentity identity;
        std::vector<std::uint8_t> head;  // room made by the caller's thread, filled by a thread
        bool whole = false;              // head holds the file whole
    };

    // Opens (and reads a small file whole) as Open and a read would; the file is
    // held from then until it is used.
    static void OpenAndReadHead(Pending& file, OpenMode mode, std::size_t headBytes) {
        if (!file.target) return;
        const bool shared = mode == OpenMode::ReadWriteShared;
        Handle handle(CreateFileW(file.target->path.c_str(), shared ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                  shared ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        DWORD attributes = 0;
        if (!handle.valid() || !win32::AttributesOf(handle.get(), &attributes) || !win32::IsOrdinaryFile(attributes) ||
            !win32::IdentityOf(handle.get(), file.target->folder->volume, &file.identity))
            return;
        // A longer file is read at its turn: a head read now and a rest read then could be of two contents.
        if (file.identity.size <= headBytes) {
            file.head.resize(static_cast<std::size_t>(file.identity.size));
            DWORD read = 0;
            const auto size = static_cast<DWORD>(file.head.size());
            // Not as long as it was a moment ago: left to Open at its turn.
            if (size > 0 && (!win32::ReadAt(handle.get(), 0, file.head.data(), size, &read) || read != size)) return;
            file.whole = true;
        } else {
            file.head.clear();
        }
        file.handle = std::move(handle);
    }

    Win32FilesAhead(Win32FileSystem& fs, std::span<const FilePath> files, OpenMode mode, std::size_t headBytes,
                    std::vector<Pending> pending)
        : fs_(fs), files_(files), mode_(mode), pending_(std::move(pending)),
          work_(std::make_unique<WorkAhead>(pending_.size(), kThreadsAhead, kWindow, [this, headBytes](std::size_t k) {
              OpenAndReadHead(pending_[k], mode_, headBytes);
          })) {}

    IoStatus Next(std::unique_ptr<ReadableFile>* opened) override {
        if (next_ == files_.size()) return IoStatus::Failed(IoCondition::Other);
        const std::size_t k = next_++;
        work_->Take(k);
        return Hand(k, opened);
    }

private:
    // File k as Open gives it now.
    IoStatus Hand(std::size_t k, std::unique_ptr<ReadableFile>* opened) {
        IoStatus status = Use(k, opened);
        if (status.Is(IoCondition::Locked) && mode_ == OpenMode::ReadExclusive) {
            // A later file of the list may be this one under a second name,
            // opened ahead of its turn with sharing denied: with every later
            // file let go, only another process can hold it.
            const WorkAhead::Pause pause(*work_);
            for (std::size_t j = k + 1; j < pending_.size(); ++j) pending_[j].handle.Close();
            status = Use(k, opened);
        }
        return status;
    }

    IoStatus Use(std::size_t k, std::unique_ptr<ReadableFile>* opened) {
        Pending& file = pending_[k];
        if (!file.handle.valid()) return fs_.Open(files_[k], mode_, opened);
        // A file read whole is used as it was read then; another is identified at its turn.
        if (!file.whole && !win32::IdentityOf(file.handle.get(), file.target->folder->volume, &file.identity))
            return win32::LastStatus();
        *opened = std::make_unique<Win32ReadableFile>(std::move(file.handle), file.identity, std::move(file.head));
        return IoStatus::Ok();
    }

    Win32FileSystem& fs_;
    std::span<const FilePath> files_;
    OpenMode mode_;
    std::size_t next_ = 0;
    std::vector<Pending> pending_;
    std::unique_ptr<WorkAhead> work_;  // last: its threads stop before what they use goes
};

std::unique_ptr<FilesAhead> Win32FileSystem::OpenAhead(std::span<const FilePath> files, OpenMode mode,
                                                       std::size_t headBytes) {
    // A single file gains nothing from a thread.
    if (files.size() < 2) return OpensOneByOne(files, mode);
    // Here, on the caller's thread, which alone opens the folders and knows what the run holds.
    std::vector<Win32FilesAhead::Pending> pending(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        IoStatus failure;
        std::optional<Target> target = Locate(files[k], &failure);
        if (!target || held_.contains(HeldKey(*target))) continue;
        pending[k].target = std::move(target);
        pending[k].head.reserve(headBytes);
    }
    return std::make_unique<Win32FilesAhead>(*this, files, mode, headBytes, std::move(pending));
}

}  // namespace vardeck
