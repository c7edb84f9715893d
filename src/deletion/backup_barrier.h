#pragma once

#include "deletion/run_context.h"

namespace vardeck {

// Makes the backup copies made so far durable before the run goes on to change
// what they protect: after a crash of the machine, a copy still only in memory
// would be lost together with the original it stood for.
void SecureBackup(const RunContext& run);
// The same for copies made in a batch: names them first.
void SecureBackup(const RunContext& run, CopyBatch& batch);

// The backups of the files a run deletes or rewrites are mostly second names
// of them, which take no room until Restore copies them back. On a disk
// without that room a run stopped later could not be undone until room is
// made, so the run stops before its first deletion, as backups made of copies
// would have stopped it at the backup.
void EnsureRoomToRestore(const RunContext& run);

}  // namespace vardeck
