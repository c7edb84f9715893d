/*
 * Adds the `restore` subcommand, which copies files back from the backup folder: the latest copy
 * of each, or with --before the state before one run. RunRestore checks the options, then the
 * folder, and takes the folder's lock before it looks at the backup and its history, so that both
 * are read under the same lock as the copying. A missing backup folder counts as success, an
 * unknown run id as a usage error.
 */
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "cli/number_arguments.h"
#include "cli/run_summary.h"
#include "db/failure.h"
#include "db/printable_text.h"
#include "files/backup.h"
#include "files/run_history.h"
#include "files/stop_point.h"

namespace vardeck::cli {
namespace {

struct RestoreOptions {
    std::string folder = ".";
    std::string before;  // a run id, when given
    bool partial = false;
    bool json = false;
    bool quiet = false;
};

// One shape for both outcomes: without a backup folder, backupFound is false and restored is 0.
// The before field is null unless a run id was given.
void PrintRestoreJson(ToolState& state, const Workspace& ws, const std::string& backupPath,
                      std::optional<RunId> before, bool backupFound, std::size_t files) {
    state.PrintDocument({{"database", PrintablePath(ws.database.path())},
                         {"backup", backupPath},
                         {"backupFound", backupFound},
                         {"before", before ? nlohmann::json(*before) : nlohmann::json(nullptr)},
                         {"restored", files}});
}

// Only a deletion run can be undone one by one.
bool Recorded(const Backup& backup, RunId id) {
    // A run that is in the history but cannot be undone gets the same answer as an id that is not
    // there.
    for (const RunRecord& run : ReadHistory(backup))
        if (run.id == id && run.Undoable()) return true;
    return false;
}

// The latest copy of each name is not the state before any one of several runs.
void NoteSeveralRuns(const Backup& backup, StderrReporter& reporter) {
    try {
        const std::size_t runs = KeptByRunsNotUndone(ReadHistory(backup)).runs;
        // With a single run the latest copies are the state before it, so there is nothing to warn
        // about.
        if (runs < 2) return;
        reporter.ShowNote("Note: the backup holds the copies of " + std::to_string(runs) +
                             " runs not undone; restore brings back the latest copy of each file, not the state "
                             "before one of them (`vardeck-delete-cli restore --before ID` brings that back).");
    } catch (const Failure&) {
        // A history that cannot be read says nothing here; restore goes on.
    }
}

// The database is not loaded, and units.dir need not be there: a folder whose
// directory files are broken or gone must still be restorable from its backup.
int RunRestore(ToolState& state, const CLI::App& command, const RestoreOptions& options) {
    std::optional<RunId> before;
    // Empty text stands for an option that was not given.
    if (!options.before.empty()) {
        before = ParseRunId(options.before);
        if (!before) return state.UsageError(command, std::string("--before") + kRunIdTakes);
    }
    // Tested after the parsing, so a malformed id is reported as such and not as a missing
    // --before.
    if (options.partial && !before) return state.UsageError(command, "--partial needs --before ID");
    StderrReporter& reporter = state.reporter;
    reporter.SetQuiet(options.quiet);
    CommandSession session(state, options.folder);
    Workspace& ws = session.ws();
    const Backup backup = ws.backup();
    const std::string backupPath = PrintablePath(ws.database.path() / backup.BackupDir);
    // Comes before the lock, so that a folder that is not there is reported as not found rather
    // than as a failure to lock it.
    if (!session.FolderFound()) return kNoDatabase;
    // Held from here: a run that has not made its backup folder yet is still a run under way.
    std::shared_ptr<FolderLock> lock;
    try {
        // The pointer is declared outside the try block so that the lock lasts until the function
        // returns, through the copying and the result line.
        lock = ws.database.LockForChanges();
    } catch (const Failure& failure) {
        reporter.ShowFailure(failure.what());
        return kFailed;
    }
    // This test comes before the history is read, so without a backup folder even an unknown run
    // id ends in success.
    if (!session.fs().FolderExists(backup.Folder())) {
        if (options.json) {
            PrintRestoreJson(state, ws, backupPath, before, false, 0);
            return kSuccess;
        }
        if (!options.quiet) std::cout << "Nothing to restore: there is no backup folder " << backupPath << ".\n";
        return kSuccess;
    }
    // Checked ahead of RestoreBefore, so that a wrong id ends as a usage error with a hint where
    // to look, not as a failed restore.
    if (before && !Recorded(backup, *before)) {
        reporter.Fail("There is no deletion run " + std::to_string(*before) +
                      " in the backup folder's history: `vardeck-delete-cli history` lists the runs.");
        return kUsage;
    }
    // With --before the user has already picked a run, so the note is left for the plain restore.
    if (!before) NoteSeveralRuns(backup, reporter);
    std::size_t files = 0;
    // From here a Ctrl-C, a hang-up or TERM stops it before its first change.
    const std::unique_ptr<StopRequests> stops = WatchStopRequests();
    try {
        files = before ? RestoreBefore(backup, *before, options.partial, stops.get()) : RestoreBackup(backup, stops.get());
    } catch (const StopAsked& stop) {
        reporter.ShowMessage(std::string(stop.what()) + " before the first file was copied back; nothing was changed.");
        // The status comes from the signal and is not kFailed, so a caller can tell a stop that
        // was asked for from a restore that failed.
        return ExitStatusOf(stop.signal);
    } catch (const Failure& failure) {
        reporter.ShowFailure(failure.what());
        // The hint depends on the opening words of the failure's text, so a change of that wording
        // has to be made here as well. It is left out when --partial was already given, since it
        // would advise nothing new.
        if (before && !options.partial && std::string_view(failure.what()).starts_with("Nothing was restored: "))
            reporter.ShowMessage("`vardeck-delete-cli restore --before " + std::to_string(*before) +
                                 " --partial` brings back what the history still holds.");
        return kFailed;
    }
    // Tested before --quiet, so a script that gives both still gets its object.
    if (options.json) {
        PrintRestoreJson(state, ws, backupPath, before, true, files);
        return kSuccess;
    }
    if (options.quiet) return kSuccess;
    if (before)
        std::cout << "Restored the database folder to its state before run " << *before << " from "
                  << backupPath << ": " << Counted(files, "file", "files") << " copied back.\n";
    else
        std::cout << "Restored the database folder from " << backupPath << ": " << Counted(files, "file", "files") << " copied back.\n";
    return kSuccess;
}

}  // namespace

void AddRestoreCommand(CLI::App& tool, ToolState& state) {
    auto options = std::make_shared<RestoreOptions>();
    auto* command = tool.add_subcommand(
        "restore", "Copy every file of the backup folder \"restore\" back, as \"Restore\" in the window does");
    AddDatabaseOption(*command, options->folder);
    command->add_option("--before", options->before,
                        "Instead, bring the folders back to their state before run ID (see `history`), undoing "
                        "that run and every later one")
        ->option_text("ID");
    command->add_flag("--partial", options->partial,
                      "With --before: bring back what the history holds even where a record or a kept copy is "
                      "missing or changed, naming what is not brought back");
    command->add_flag("--json", options->json, "Print a JSON object");
    AddQuietFlag(*command, options->quiet);
    command->callback([options, command, &state] { state.exitStatus = RunRestore(state, *command, *options); });
}

}  // namespace vardeck::cli
