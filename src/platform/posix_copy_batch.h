#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix_io.h"

namespace vardeck {

class PosixFileSystem;

// Copies on the real file system, each written to a hidden temporary in the
// target folder and renamed over the target by Finish. With Flush::EachCopy a
// copy's data is flushed before its file is closed, which suits a single copy;
// with Flush::Together, Finish flushes the data of all of them, several at once.
class PosixCopyBatch : public CopyBatch {
public:
    enum class Flush { EachCopy, Together };

    PosixCopyBatch(PosixFileSystem& fs, Flush flush) : fs_(fs), flush_(flush) {}
    ~PosixCopyBatch() override;
    PosixCopyBatch(const PosixCopyBatch&) = delete;
    PosixCopyBatch& operator=(const PosixCopyBatch&) = delete;

    CopyResult Copy(const FilePath& source, const FilePath& target) override;
    IoStatus Finish() override;

    // Locks on the files to be replaced that a batch holds at most; one more
    // names the copies made so far first.
    static constexpr std::size_t kMaxHeldLocks = 256;

private:
    struct Pending {
        std::string temporary;
        std::string folderKey;
        std::shared_ptr<posix::Descriptor> folder;  // kept open until the copy is named
        std::string name;  // the target's name in its folder
        bool replaces = false;     // a file stood at the target when the copy was made
        posix::Descriptor guard;  // the lock on the file it replaces, held until the rename
    };

    void Drop(Pending& copy);

    PosixFileSystem& fs_;
    Flush flush_;
    std::vector<Pending> pending_;
    std::unordered_set<std::string> pendingPaths_;
    std::size_t heldLocks_ = 0;
};

}  // namespace vardeck
