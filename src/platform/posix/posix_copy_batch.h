#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/posix_locked_ahead.h"

namespace vardeck {

// Copies on the real file system, each written to a hidden temporary in the
// target folder and renamed over the target by Finish. With Flush::EachCopy a
// copy's data is flushed before its file is closed, which suits a single copy;
// with Flush::Together, Finish flushes the data of all of them, several at
// once. With Failure::LeavesItOut (a restore), a copy Finish cannot flush or
// name is left out alone, and the folders are flushed once the others bear
// their names.
class PosixCopyBatch : public CopyBatch {
public:
    enum class Flush { EachCopy, Together };
    enum class Failure { StopsTheRest, LeavesItOut };

    PosixCopyBatch(PosixFileSystem& fs, Flush flush, Failure failure = Failure::StopsTheRest)
        : fs_(fs), flush_(flush), failure_(failure) {}
    ~PosixCopyBatch() override;
    PosixCopyBatch(const PosixCopyBatch&) = delete;
    PosixCopyBatch& operator=(const PosixCopyBatch&) = delete;

    CopyResult Copy(const FilePath& source, const FilePath& target) override;
    // A hard link where the file system allows one: no data is written, and
    // none is flushed (the file is as durable as it was before the batch).
    CopyResult CopyBeforeReplacing(const FilePath& source, const FilePath& target) override;
    IoStatus Finish() override;
    std::vector<FilePath> TakeLeftOut() override;
    // Opened and locked by a few threads ahead of their copies.
    void SourcesToCome(std::span<const FilePath> sources) override;
    // The same, the threads also giving the second names that take their
    // names at once (PosixLockedAhead).
    void CopiesToCome(std::span<const FileLink> copies) override;

    // Locks on the files to be replaced that a batch holds at most; one more
    // names the copies made so far first.
    static constexpr std::size_t kMaxHeldLocks = 256;

private:
    struct Pending {
        FilePath target;  // as given to Copy
        std::string temporary;
        std::string folderKey;
        std::shared_ptr<posix::Descriptor> folder;  // kept open until the copy is named
        std::string name;  // the target's name in its folder
        bool replaces = false;     // a file stood at the target when the copy was made
        posix::Descriptor guard;  // the lock on the file it replaces, held until the rename
        bool secondName = false;  // a hard link of the source, not a copy written
    };

    enum class Content { Copied, LinkedWherePossible };
    CopyResult Make(const FilePath& source, const FilePath& target, Content content);
    static std::string NameInTarget(const FilePath& target, const FilePath& source, const std::string& sourceName);
    CopyResult LinkedAhead(PosixLockedAhead::Opened& opened, const FilePath& source, const FilePath& target);
    // Finish, sources held ahead kept.
    IoStatus NameTheCopies();
    int WriteCopy(int in, const struct stat& st, PosixFileSystem::Folder& folder, std::string* temporary);
    void Drop(Pending& copy);
    // 0 or the errno of flushing each copy's data, in order.
    std::vector<int> FlushData(const std::vector<Pending>& batch) const;
    void NameEachItCan(std::vector<Pending>& batch);

    PosixFileSystem& fs_;
    Flush flush_;
    Failure failure_;
    std::vector<FilePath> leftOut_;
    std::vector<Pending> pending_;
    std::unordered_set<std::string> pendingPaths_;
    std::size_t heldLocks_ = 0;
    std::unique_ptr<PosixLockedAhead> ahead_;
};

}  // namespace vardeck
