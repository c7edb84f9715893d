#include "deletion/backup_barrier.h"

#include <string>

#include "db/failure.h"
#include "files/room.h"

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
    // A copy that is a file of its own took its room when it was made; a
    // prediction made none, so each of its copies is counted.
    const std::uint64_t thisRun = run.roomOfCopies == RunContext::CopiesCount::SecondNames
                                      ? run.copies.RoomToCopyBackSecondNames(blockSize)
                                      : run.copies.RoomToCopyBackAll(blockSize);
    // A restore after this run may be asked to undo the earlier ones too.
    const std::size_t earlierRuns = run.outcome.earlierRunsNotUndone;
    const std::uint64_t needed = thisRun + RoomFor(run.outcome.earlierKeptSizes, blockSize);
    run.outcome.roomToUndo = RunOutcome::RoomToUndo{needed, free, earlierRuns};
    if (needed <= free) return;
    const std::string figures = " (" + RoomFigures(needed, free) + "). ";
    if (earlierRuns == 0)
        throw Failure("Not enough free space on the disk to restore the files this run deletes or rewrites" + figures +
                      "Nothing was deleted; make room and start it again.");
    throw Failure("Not enough free space on the disk to undo this run and the " + std::to_string(earlierRuns) +
                  (earlierRuns == 1 ? " earlier run" : " earlier runs") + " not undone" + figures +
                  "Nothing was deleted; make room (`history forget` lets settled runs go) and start it again.");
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
