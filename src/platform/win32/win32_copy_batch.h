#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/file_system.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_io.h"

namespace vardeck {

// Copies on Windows, each written to a hidden temporary in the target folder
// and moved over the target by Finish. With Flush::EachCopy a copy's data is
// flushed before its file is closed, which suits a single copy; with
// Flush::Together, Finish flushes the data of all of them, several at once.
// With Failure::LeavesItOut (a restore), a copy Finish cannot flush or name
// is left out alone. The file a copy replaces is held with sharing denied
// from the copy to its move, so no other program opens it in between.
class Win32CopyBatch : public CopyBatch {
public:
    enum class Flush { EachCopy, Together };
    enum class Failure { StopsTheRest, LeavesItOut };

    Win32CopyBatch(Win32FileSystem& fs, Flush flush, Failure failure = Failure::StopsTheRest)
        : fs_(fs), flush_(flush), failure_(failure) {}
    ~Win32CopyBatch() override;
    Win32CopyBatch(const Win32CopyBatch&) = delete;
    Win32CopyBatch& operator=(const Win32CopyBatch&) = delete;

    CopyResult Copy(const FilePath& source, const FilePath& target) override;
    IoStatus Finish() override;
    std::vector<FilePath> TakeLeftOut() override;

    // Files to be replaced that a batch holds at most; one more names the
    // copies made so far first.
    static constexpr std::size_t kMaxHeldTargets = 256;

private:
    struct Pending {
        FilePath target;  // as given to Copy
        std::wstring temporary;
        FilePath named;   // the target's folder and its name there
        std::wstring path;
        bool replaces = false;  // a file stood at the target when the copy was made
        win32::Handle guard;    // the file it replaces, held until the move
    };

    IoStatus NameTheCopies();
    void NameEachItCan(std::vector<Pending>& batch);
    // The status of flushing each copy's data, in order.
    std::vector<IoStatus> FlushData(const std::vector<Pending>& batch) const;
    static IoStatus Move(Pending& copy);
    void Drop(Pending& copy);

    Win32FileSystem& fs_;
    Flush flush_;
    Failure failure_;
    std::vector<FilePath> leftOut_;
    std::vector<Pending> pending_;
    std::unordered_set<std::string> pendingKeys_;
    std::size_t heldTargets_ = 0;
};

}  // namespace vardeck
