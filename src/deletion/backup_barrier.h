#pragma once

#include "deletion/workspace.h"

namespace vardeck {

// Makes the backup copies made so far durable before the run goes on to change
// what they protect: after a crash of the machine, a copy still only in memory
// would be lost together with the original it stood for.
void SecureBackup(const Workspace& ws);
// The same for copies made in a batch: names them first.
void SecureBackup(const Workspace& ws, CopyBatch& batch);

}  // namespace vardeck
