#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/code_arguments.h"
#include "inspect/collected_messages.h"
#include "cli/commands.h"
#include "cli/database_session.h"
#include "inspect/dry_run.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "cli/plan_output.h"
#include "cli/terminal_width.h"
#include "db/failure.h"
#include "db/loaders.h"
#include "platform/posix_file_system.h"

namespace vardeck::cli {
namespace {

struct PlanOptions {
    std::string folder = ".";
    bool json = false;
    bool everyFile = false;
    std::vector<std::string> codes;
};

// Ends where `delete` would end before changing anything, with the same
// stderr lines and exit status; otherwise prints what it would do, and exits
// as it would.
int RunPlan(const PlanOptions& options) {
    PosixFileSystem real;
    StderrReporter reporter;
    CollectedMessages messages;
    Workspace ws(real, messages, options.folder);
    if (!DatabaseFound(ws, reporter)) return kFailed;
    reporter.Progress(kLoading, 0, 0);
    try {
        LoadDatabase(ws.database, ws.messages, ws.model);
    } catch (const Failure& failure) {
        for (const auto& line : messages.lines) reporter.ShowMessage(line);
        reporter.ShowFailure(failure.what());
        return kFailed;
    }
    auto selection = SelectionFromCodes(ws, options.codes, reporter);
    if (!selection) return kUsage;

    Plan plan = PredictRun(ws, real, *selection, reporter);
    // The load's messages come first, as `delete` prints them.
    plan.messages.insert(plan.messages.begin(), messages.lines.begin(), messages.lines.end());
    reporter.WipeProgress();
    if (options.json)
        PrintJson(std::cout, PlanJson(plan));
    else
        PrintPlan(std::cout, plan, options.everyFile, LineWidth(STDOUT_FILENO));
    NoteEarlierRuns(ws, reporter);
    return plan.stopsWith ? kFailed : kSuccess;
}

}  // namespace

void AddPlanCommand(CLI::App& tool, int& exitStatus) {
    auto options = std::make_shared<PlanOptions>();
    auto* command = tool.add_subcommand(
        "plan", "Show everything `delete` with the same codes would do, touching nothing "
                "(exit 0 when it would complete, 1 when it would stop half-way)");
    AddDatabaseOption(*command, options->folder);
    command->add_flag("--json", options->json, "Print a JSON object (it names every file)");
    command->add_flag("--files", options->everyFile, "Name every file copied into the backup and every file deleted");
    AddCodeArguments(*command, options->codes);
    command->callback([options, &exitStatus] { exitStatus = RunPlan(*options); });
}

}  // namespace vardeck::cli
