#include "deletion/backup_barrier.h"

#include <string>

#include "db/failure.h"

namespace vardeck {

void SecureBackup(const Workspace& ws) {
    if (const IoStatus status = ws.fs().Sync(ws.backup().Folder()); !status.ok())
        throw Failure("Cannot save the backup to disk (I/O error " + std::to_string(status.error) + ")");
}

}  // namespace vardeck
