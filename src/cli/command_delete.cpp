/*
 * Deletes units behind a chain of checks, each of which can end the command before the deletion
 * starts. The folder is found, locked and loaded, and the codes become a selection; then the run
 * is predicted and a person at a terminal is asked, as the options demand. After that the
 * dependents are resolved and the run is started with stop requests watched. Its outcome, finished
 * or stopped, is reported as JSON or text and mapped to an exit status.
 */
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/code_arguments.h"
#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/delete_question.h"
#include "cli/exit_status.h"
#include "cli/line_width.h"
#include "cli/plan_command.h"
#include "cli/plan_output.h"
#include "cli/problem_output.h"
#include "cli/run_json.h"
#include "cli/run_summary.h"
#include "db/check_list.h"
#include "db/failure.h"
#include "db/printable_text.h"
#include "deletion/deletion.h"
#include "files/run_history.h"
#include "files/stop_point.h"
#include "inspect/dry_run.h"
#include "platform/terminal.h"

namespace vardeck::cli {
namespace {

struct DeleteOptions {
    std::string folder = ".";
    std::vector<std::string> codes;
    bool yes = false;
    bool force = false;
    bool dryRun = false;
    bool json = false;
    bool quiet = false;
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
    // stopsWith is dereferenced, so a caller must have tested it, as RunDelete does.
    reporter.Fail(*plan.stopsWith);
}

// A run stopped on request says how far it got, and last how to undo it.
void ShowStop(const Workspace& ws, const RunOutcome& run, const std::string& stop, StderrReporter& reporter) {
    reporter.WipeProgress();
    const std::string folder = PrintablePath(ws.database.path());
    // A record id of 0 means the run was stopped before it was recorded, so there is nothing to
    // undo and no restore command to offer.
    if (run.recordedAs == 0) {
        reporter.ShowMessage(stop + " before the run began; nothing was changed.");
        return;
    }
    // The counts come from the run's record in the backup folder. If no record has this id, the
    // counts are left out and the undo line still follows.
    for (const RunRecord& record : ReadHistory(ws.backup())) {
        if (record.id != run.recordedAs) continue;
        reporter.ShowMessage(stop + ": run " + std::to_string(record.id) + " stopped with " +
                             std::to_string(record.copied) + " files copied into the backup, " +
                             std::to_string(record.deleted) + " deleted and " + std::to_string(record.rewritten) +
                             " rewritten.");
    }
    reporter.ShowMessage("To undo it: vardeck-delete-cli restore --db " + folder + " --before " +
                         std::to_string(run.recordedAs));
}

// Where the question goes: to the person at the terminal, wherever stderr goes.
class Asker {
public:
    // A null terminal_ means there is no terminal to write to, and the methods fall back to
    // stderr.
    explicit Asker(StderrReporter& reporter) : reporter_(reporter), terminal_(OpenControllingTerminal()) {}

    void Show(std::string_view text) {
        if (terminal_) {
            terminal_->Write(text);
            return;
        }
        // Clears the progress text first, so that the question does not run on from it.
        reporter_.WipeProgress();
        std::cerr << text << std::flush;
    }
    // Measured on the device Show writes to, so that the summary fits the screen it is read on.
    std::size_t Width() const {
        return LineWidth(terminal_ ? terminal_->Columns() : TerminalColumns(StandardStream::Errors));
    }
    // stderr is not where the question was asked.
    bool Elsewhere() const { return terminal_ && !IsTerminal(StandardStream::Errors); }

private:
    StderrReporter& reporter_;
    std::unique_ptr<ControllingTerminal> terminal_;
};

// Shows the plan's summary and asks; false when the answer is no.
bool AskFirst(Workspace& ws, const Plan& plan, std::size_t units, StderrReporter& reporter) {
    Asker asker(reporter);
    reporter.WipeProgress();
    // Collected in a string, because the asker and not this function decides where the text goes.
    std::ostringstream summary;
    PrintPlan(summary, plan, false, asker.Width());
    if (const auto note = EarlierRunsNote(ws)) summary << *note << '\n';
    asker.Show(summary.str());
    // The question goes out through the asker but the answer is read from std::cin, which
    // RunDelete has found to be a terminal before calling.
    if (AskToDelete(std::cin, [&](std::string_view text) { asker.Show(text); }, units)) return true;
    // RunDelete also reports this through stderr. It is repeated here for a person whose stderr is
    // redirected and who would otherwise see no reply.
    if (asker.Elsewhere()) asker.Show("Nothing deleted.\n");
    return false;
}

int RunDelete(ToolState& state, const DeleteOptions& options) {
    // Branches off before this function opens a session or takes the lock; yes and force have no
    // part in a plan.
    if (options.dryRun)
        return RunPlan(state, {.folder = options.folder, .json = options.json, .quiet = options.quiet, .codes = options.codes});
    StderrReporter& reporter = state.reporter;
    reporter.SetQuiet(options.quiet);
    CommandSession session(state, options.folder);
    Workspace& ws = session.ws();
    if (!session.DatabaseFound()) return kNoDatabase;
    // Taken before the load, so that no other run changes the folder between
    // the load and this run's backup; held to the end of the command.
    std::shared_ptr<FolderLock> hold;
    try {
        hold = ws.database.LockForChanges();
    } catch (const Failure& failure) {
        reporter.ShowFailure(failure.what());
        return kFailed;
    }
    if (!session.Loaded()) return kFailed;

    auto selection = SelectionFromCodes(ws, options.codes, reporter);
    if (!selection) return kUsage;

    // Whoever typed the command at a terminal is asked, wherever stderr goes.
    const bool ask = !options.yes && IsTerminal(StandardStream::Input);
    // The prediction is skipped when nobody is asked and --force is given, for example with --yes
    // --force or with --force and piped input. With --yes alone it is still made, so that a run
    // that would stop half-way is refused.
    if (ask || !options.force) {
        const Plan plan =
            PredictRun(ws, session.fs(), *selection, reporter, ask ? PlanDetail::Whole : PlanDetail::WhereItStops);
        // With --force at a terminal the predicted stop does not refuse the run, but the question
        // below is still asked.
        if (plan.stopsWith && !options.force) {
            ShowRefusal(plan, reporter);
            return kFailed;
        }
        if (ask && !AskFirst(ws, plan, selection->Count(), reporter)) {
            // A choice, not a failure.
            reporter.Fail("Nothing deleted.");
            return kSuccess;
        }
    }

    // Resolved against the model loaded under the lock, so it matches the folder the run is about
    // to change.
    const RunFootprint run = ResolveDependents(*selection, ws.model);
    // From here a Ctrl-C, a hang-up or TERM stops the run between two changes.
    const std::unique_ptr<StopRequests> stops = WatchStopRequests();
    // Declared outside the try block because the summary after it needs the outcome.
    RunOutcome outcome;
    try {
        outcome = RunDeletion(run, ws, reporter, *stops);
    } catch (const RunStopped& stopped) {
        // Printed before the two kinds of stop part ways, so that both leave a document with the
        // reason in it.
        if (options.json) state.PrintDocument(RunJson(ws, run, stopped.outcome, stopped.what()));
        // A signal here means the stop was asked for, and the exit status is derived from it. None
        // means the run failed by itself, which ends in kFailed.
        if (stopped.outcome.stoppedBy != StopSignal::None) {
            ShowStop(ws, stopped.outcome, stopped.what(), reporter);
            return ExitStatusOf(stopped.outcome.stoppedBy);
        }
        // The hint comes before the failure so that the failure stays the last line.
        reporter.ShowMessage("To undo what it changed: vardeck-delete-cli restore --db " +
                             PrintablePath(ws.database.path()));
        reporter.ShowFailure(stopped.what());
        return kFailed;
    }
    reporter.WipeProgress();
    if (options.json)
        state.PrintDocument(RunJson(ws, run, outcome, std::nullopt));
    else if (!options.quiet)
        std::cout << SummaryLine(ws, run, outcome) << '\n';
    return kSuccess;
}

}  // namespace

void AddDeleteCommand(CLI::App& tool, ToolState& state) {
    // Shared with the callback, since parsing writes to these fields after this function has
    // returned.
    auto options = std::make_shared<DeleteOptions>();
    auto* command = tool.add_subcommand(
        "delete", "Delete the units with everything that depends on them, as \"Go!\" in the window does");
    AddDatabaseOption(*command, options->folder);
    command->add_flag("-y,--yes", options->yes,
                      "Do not ask first (typed at a terminal, the command shows the plan's summary and asks)");
    command->add_flag("--force", options->force, "Run even when the plan predicts a stop half-way");
    command->add_flag("-n,--dry-run", options->dryRun, "Change nothing: show what it would do, as `plan` does");
    command->add_flag("--json", options->json, "Print a JSON object instead of the summary line");
    AddQuietFlag(*command, options->quiet);
    AddCodeArguments(*command, options->codes);
    command->callback([options, &state] { state.exitStatus = RunDelete(state, *options); });
}

}  // namespace vardeck::cli
