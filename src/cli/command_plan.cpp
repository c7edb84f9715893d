/*
 * Adds the `plan` subcommand, which predicts a deletion and prints the prediction. RunPlan loads
 * the database with its messages collected instead of shown, turns the codes into a selection, has
 * PredictRun work out the plan, and prints that as JSON or text. The exit status follows the plan:
 * it is a failure when the predicted run would stop.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/code_arguments.h"
#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "cli/line_width.h"
#include "cli/plan_command.h"
#include "cli/plan_output.h"
#include "inspect/collected_messages.h"
#include "inspect/dry_run.h"
#include "platform/terminal.h"

namespace vardeck::cli {

int RunPlan(ToolState& state, const PlanOptions& options) {
    StderrReporter& reporter = state.reporter;
    reporter.SetQuiet(options.quiet);
    // Declared before the session, which keeps a pointer to it and so must be destroyed first.
    CollectedMessages messages;
    CommandSession session(state, options.folder, &messages);
    Workspace& ws = session.ws();
    if (!session.DatabaseFound()) return kNoDatabase;
    if (!session.Loaded()) return kFailed;
    auto selection = SelectionFromCodes(ws, options.codes, reporter);
    if (!selection) return kUsage;

    Plan plan = PredictRun(ws, session.fs(), *selection, reporter);
    // The load's messages come first, as `delete` prints them.
    plan.messages.insert(plan.messages.begin(), messages.lines.begin(), messages.lines.end());
    // The progress line is cleared before the plan is printed, as stderr and stdout may share one
    // terminal.
    reporter.WipeProgress();
    // --json is tested first, so the object is printed even together with --quiet.
    if (options.json)
        state.PrintDocument(PlanJson(plan));
    else if (!options.quiet)
        PrintPlan(std::cout, plan, options.everyFile, LineWidth(TerminalColumns(StandardStream::Output)));
    NoteEarlierRuns(ws, reporter);
    return plan.stopsWith ? kFailed : kSuccess;
}

void AddPlanCommand(CLI::App& tool, ToolState& state) {
    auto options = std::make_shared<PlanOptions>();
    auto* command = tool.add_subcommand(
        "plan", "Show everything `delete` with the same codes would do, touching nothing "
                "(exit 0 when it would complete, 1 when it would stop half-way)");
    AddDatabaseOption(*command, options->folder);
    command->add_flag("--json", options->json, "Print a JSON object (it names every file)");
    command->add_flag("--files", options->everyFile, "Name every file copied into the backup and every file deleted");
    AddQuietFlag(*command, options->quiet);
    AddCodeArguments(*command, options->codes);
    command->callback([options, &state] { state.exitStatus = RunPlan(state, *options); });
}

}  // namespace vardeck::cli
