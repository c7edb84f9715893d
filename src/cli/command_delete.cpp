#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/check_list.h"
#include "cli/code_arguments.h"
#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "cli/run_summary.h"
#include "db/failure.h"
#include "deletion/deletion.h"
#include "platform/posix_file_system.h"

namespace vardeck::cli {
namespace {

struct DeleteOptions {
    std::string folder = ".";
    std::vector<std::string> codes;
};

int RunDelete(const DeleteOptions& options) {
    PosixFileSystem fs;
    StderrReporter reporter;
    Workspace ws(fs, reporter, options.folder);
    reporter.Attach(ws);
    // Taken before the load, so that no other run changes the folder between
    // the load and this run's backup; held to the end of the command.
    std::shared_ptr<FolderLock> hold;
    try {
        hold = ws.database.LockForChanges();
    } catch (const Failure& failure) {
        reporter.ShowFailure(failure.what());
        return kFailed;
    }
    if (!DatabaseFound(ws, reporter) || !LoadOrReport(ws, reporter)) return kFailed;

    auto selection = SelectionFromCodes(ws, options.codes, reporter);
    if (!selection) return kUsage;
    if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) NoteEarlierRuns(ws, reporter);

    try {
        ws.Selection = *selection;
        ResolveDependents(*ws.Selection, ws);
        RunDeletion(*ws.Selection, ws);
    } catch (const Failure& failure) {
        reporter.ShowFailure(failure.what());
        return kFailed;
    }
    reporter.WipeProgress();
    std::cout << SummaryLine(ws) << '\n';
    return kSuccess;
}

}  // namespace

void AddDeleteCommand(CLI::App& tool, int& exitStatus) {
    auto options = std::make_shared<DeleteOptions>();
    auto* command = tool.add_subcommand(
        "delete", "Delete the units with everything that depends on them, as \"Go!\" in the window does");
    AddDatabaseOption(*command, options->folder);
    AddCodeArguments(*command, options->codes);
    command->callback([options, &exitStatus] { exitStatus = RunDelete(*options); });
}

}  // namespace vardeck::cli
