#include "deletion/backup_barrier.h"

#include <string>

#include "db/failure.h"

namespace vardeck {

namespace {

void ThrowIfFailed(const IoStatus& status) {
    if (!status.ok())
        throw Failure("Cannot save the backup to disk (I/O error " + std::to_string(status.error) + ")");
}

}  // namespace

void EnsureRoomToRestore(const Workspace& ws) {
    if (!ws.copies) return;
    std::uint64_t free = 0, blockSize = 1;
    // Where the file system cannot tell, the run goes on as it always did.
    if (!ws.fs().FreeSpace(ws.database.Root(), &free, &blockSize).ok()) return;
    const std::uint64_t needed = ws.copies->RoomToCopyBackSecondNames(blockSize);
    if (needed <= free) return;
    auto megabytes = [](std::uint64_t bytes) { return std::to_string((bytes + 999'999) / 1'000'000) + " MB"; };
    throw Failure("Not enough free space on the disk to restore the files this run deletes or rewrites (" +
                  megabytes(needed) + " needed, " + megabytes(free) +
                  " free). Nothing was deleted; make room and start it again.");
}

void SecureBackup(const Workspace& ws) { ThrowIfFailed(ws.fs().Sync(ws.backup().Folder())); }

void SecureBackup(const Workspace& ws, CopyBatch& batch) {
    // The flush of thousands of copies takes a while; a stage without a count (total 0).
    if (ws.progress) ws.progress->Progress("Saving the backup to disk", 0, 0);
    ThrowIfFailed(batch.Finish());
    if (ws.history) ws.history->KeepPending();
    // After the record's links, which change the status time of a copy that
    // is a second name of its original.
    if (ws.copies) ws.copies->ReidentifySecondNames(ws.fs());
    SecureBackup(ws);
}

}  // namespace vardeck
