#include <iostream>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "db/failure.h"
#include "files/backup.h"
#include "platform/posix_file_system.h"

namespace vardeck::cli {
namespace {

// The database is not loaded: a folder whose directory files are broken must
// still be restorable from its backup.
int RunRestore(const std::string& folder) {
    PosixFileSystem fs;
    StderrReporter reporter;
    Workspace ws(fs, reporter, folder);
    if (!DatabaseFound(ws, reporter)) return kFailed;
    try {
        RestoreBackup(ws.backup());
    } catch (const Failure& failure) {
        reporter.ShowFailure(failure.what());
        return kFailed;
    }
    std::cout << "Restored the database folder from " << (ws.database.path() / ws.backup().BackupDir).string()
              << ".\n";
    return kSuccess;
}

}  // namespace

void AddRestoreCommand(CLI::App& tool, int& exitStatus) {
    auto folder = std::make_shared<std::string>(".");
    auto* command = tool.add_subcommand(
        "restore", "Copy every file of the backup folder \"restore\" back, as \"Restore\" in the window does");
    AddDatabaseOption(*command, *folder);
    command->callback([folder, &exitStatus] { exitStatus = RunRestore(*folder); });
}

}  // namespace vardeck::cli
