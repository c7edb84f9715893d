#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "db/check_list.h"
#include "cli/code_arguments.h"
#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/delete_question.h"
#include "inspect/dry_run.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "cli/plan_output.h"
#include "cli/problem_output.h"
#include "cli/run_json.h"
#include "cli/run_summary.h"
#include "cli/terminal_width.h"
#include "db/failure.h"
#include "db/printable_text.h"
#include "deletion/deletion.h"
#include "platform/posix_file_system.h"

namespace vardeck::cli {
namespace {

struct DeleteOptions {
    std::string folder = ".";
    std::vector<std::string> codes;
    bool yes = false;
    bool force = false;
    bool json = false;
};

// A run predicted to stop half-way is not started: it would leave the folder
// half-changed. The predicted failure stays the last line, as a run's would.
void ShowRefusal(const Plan& plan, StderrReporter& reporter) {
    if (!plan.otherProblems.empty()) {
        reporter.ShowMessage("What in the folder can stop this run (it stops at the first it meets):");
        PrintProblems(std::cerr, plan.otherProblems);
    }
    reporter.ShowMessage("Nothing was changed: the run would stop half-way (`vardeck-delete-cli plan` shows it all; "
                         "--force runs it anyway), with:");
    reporter.ShowMessage(*plan.stopsWith);
}

int RunDelete(const DeleteOptions& options) {
    PosixFileSystem fs;
    StderrReporter reporter;
    Workspace ws(fs, reporter, options.folder);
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

    const bool atTerminal = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
    const bool ask = atTerminal && !options.yes;
    if (atTerminal) NoteEarlierRuns(ws, reporter);
    if (ask || !options.force) {
        const Plan plan =
            PredictRun(ws, fs, *selection, reporter, ask ? PlanDetail::Whole : PlanDetail::WhereItStops);
        if (plan.stopsWith && !options.force) {
            ShowRefusal(plan, reporter);
            return kFailed;
        }
        if (ask) {
            reporter.WipeProgress();
            PrintPlan(std::cerr, plan, false, LineWidth(STDERR_FILENO));
            if (!AskToDelete(std::cin, std::cerr, selection->Count())) {
                reporter.ShowMessage("Nothing was deleted.");
                return kFailed;
            }
        }
    }

    const RunFootprint run = ResolveDependents(*selection, ws.model);
    RunOutcome outcome;
    try {
        outcome = RunDeletion(run, ws, reporter);
    } catch (const RunStopped& stopped) {
        if (options.json) PrintJson(std::cout, RunJson(ws, run, stopped.outcome, stopped.what()));
        reporter.ShowMessage("To undo what it changed: vardeck-delete-cli restore --db " +
                             Printable(ws.database.path().string()));
        reporter.ShowFailure(stopped.what());
        return kFailed;
    }
    reporter.WipeProgress();
    if (options.json)
        PrintJson(std::cout, RunJson(ws, run, outcome, std::nullopt));
    else
        std::cout << SummaryLine(ws, run, outcome) << '\n';
    return kSuccess;
}

}  // namespace

void AddDeleteCommand(CLI::App& tool, int& exitStatus) {
    auto options = std::make_shared<DeleteOptions>();
    auto* command = tool.add_subcommand(
        "delete", "Delete the units with everything that depends on them, as \"Go!\" in the window does");
    AddDatabaseOption(*command, options->folder);
    command->add_flag("--yes", options->yes, "Do not ask first (a terminal is asked after the plan's summary)");
    command->add_flag("--force", options->force, "Run even when the plan predicts a stop half-way");
    command->add_flag("--json", options->json, "Print a JSON object instead of the summary line");
    AddCodeArguments(*command, options->codes);
    command->callback([options, &exitStatus] { exitStatus = RunDelete(*options); });
}

}  // namespace vardeck::cli
