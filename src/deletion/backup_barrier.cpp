#include "deletion/backup_barrier.h"

#include <string>

#include "db/failure.h"

namespace vardeck {

namespace {

void ThrowIfFailed(const IoStatus& status) {
    if (!status.ok())
        throw Failure("Cannot save the backup to disk (I/O error " + std::to_string(status.code) + ")");
}

}  // namespace

void EnsureRoomToRestore(const RunContext& run) {
    std::uint64_t free = 0, blockSize = 1;
    // Where the file system cannot tell, the run goes on as it always did.
    if (!run.fs().FreeSpace(run.database.Root(), &free, &blockSize).ok()) return;
    const std::uint64_t needed = run.copies.RoomToCopyBackSecondNames(blockSize);
    if (needed <= free) return;
    auto megabytes = [](std::uint64_t bytes) { return std::to_string((bytes + 999'999) / 1'000'000) + " MB"; };
    throw Failure("Not enough free space on the disk to restore the files this run deletes or rewrites (" +
                  megabytes(needed) + " needed, " + megabytes(free) +
                  " free). Nothing was deleted; make room and start it again.");
}

void SecureBackup(const RunContext& run) { ThrowIfFailed(run.fs().Sync(run.backup().Folder())); }

void SecureBackup(const RunContext& run, CopyBatch& batch) {
    // The flush of thousands of copies takes a while; a stage without a count (total 0).
    run.progress.Progress("Saving the backup to disk", 0, 0);
    ThrowIfFailed(batch.Finish());
    run.history.KeepPending();
    // After the record's links, which change the status time of a copy that
    // is a second name of its original.
    run.copies.ReidentifySecondNames(run.fs());
    run.history.Secured();
    SecureBackup(run);
}

}  // namespace vardeck
