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
