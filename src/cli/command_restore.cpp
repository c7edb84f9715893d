#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "db/failure.h"
#include "db/printable_text.h"
#include "files/backup.h"
#include "files/run_history.h"
#include "platform/posix_file_system.h"

namespace vardeck::cli {
namespace {

struct RestoreOptions {
    std::string folder = ".";
    std::optional<int> before;
    bool json = false;
};

void PrintRestoreJson(const Workspace& ws, const std::string& backupPath, const RestoreOptions& options,
                      bool backupFound, std::size_t files) {
    PrintJson(std::cout, {{"database", Printable(ws.database.path().string())},
                          {"backup", backupPath},
                          {"backupFound", backupFound},
                          {"before", options.before ? nlohmann::json(*options.before) : nlohmann::json(nullptr)},
                          {"restored", files}});
}

// The database is not loaded, and units.dir need not be there: a folder whose
// directory files are broken or gone must still be restorable from its backup.
int RunRestore(const RestoreOptions& options) {
    PosixFileSystem fs;
    StderrReporter reporter;
    Workspace ws(fs, reporter, options.folder);
    const Backup backup = ws.backup();
    const std::string backupPath = Printable((ws.database.path() / backup.BackupDir).string());
    if (!fs.FolderExists(ws.database.Root())) {
        reporter.ShowMessage("There is no folder " + Printable(ws.database.path().string()) + ".");
        reporter.ShowFailure("Database not found!");
        return kFailed;
    }
    if (!fs.FolderExists(backup.Folder())) {
        if (options.json) {
            PrintRestoreJson(ws, backupPath, options, false, 0);
            return kSuccess;
        }
        std::cout << "Nothing to restore: there is no backup folder " << backupPath << ".\n";
        return kSuccess;
    }
    std::size_t files = 0;
    try {
        files = options.before ? RestoreBefore(backup, *options.before) : RestoreBackup(backup);
    } catch (const Failure& failure) {
        reporter.ShowFailure(failure.what());
        return kFailed;
    }
    if (options.json)
        PrintRestoreJson(ws, backupPath, options, true, files);
    else if (options.before)
        std::cout << "Restored the database folder to its state before run " << *options.before << " from "
                  << backupPath << ": " << files << " files copied back.\n";
    else
        std::cout << "Restored the database folder from " << backupPath << ": " << files << " files copied back.\n";
    return kSuccess;
}

}  // namespace

void AddRestoreCommand(CLI::App& tool, int& exitStatus) {
    auto options = std::make_shared<RestoreOptions>();
    auto* command = tool.add_subcommand(
        "restore", "Copy every file of the backup folder \"restore\" back, as \"Restore\" in the window does");
    AddDatabaseOption(*command, options->folder);
    command->add_option("--before", options->before,
                        "Instead, bring the folders back to their state before run ID (see `history`), undoing "
                        "that run and every later one")
        ->option_text("ID")
        ->check(CLI::PositiveNumber);
    command->add_flag("--json", options->json, "Print a JSON object");
    command->callback([options, &exitStatus] { exitStatus = RunRestore(*options); });
}

}  // namespace vardeck::cli
