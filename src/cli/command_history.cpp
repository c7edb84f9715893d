/*
 * Lists the runs recorded in the backup folder, shows one of them in full, or forgets those before
 * a given id. Listing and showing share one function, which checks its arguments, opens the
 * folder, reads the records and prints text or JSON. Forgetting works out what would go, announces
 * it, asks at a terminal unless told not to, and then lets the runs go. The parent command's
 * callback serves both the list and `show`, while `forget` has its own.
 */
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "cli/history_output.h"
#include "cli/number_arguments.h"
#include "cli/run_summary.h"
#include "db/failure.h"
#include "db/printable_text.h"
#include "files/forget_runs.h"
#include "files/room.h"
#include "files/run_history.h"
#include "platform/terminal.h"

namespace vardeck::cli {
namespace {

// The limit and the id are kept as text, so that RunHistoryCommand can parse them itself and
// answer a bad one with its own usage message.
struct HistoryOptions {
    std::string folder = ".";
    std::string limit;  // the newest N runs, when given
    bool json = false;
    std::string show;  // `history show ID`
    bool everyFile = false;
};

int RunHistoryCommand(ToolState& state, const CLI::App& command, const CLI::App& show, const HistoryOptions& options) {
    std::optional<std::uint64_t> limit;
    if (!options.limit.empty()) {
        // The range starts at 1, so a limit of 0 is a usage error and not an empty list.
        limit = WholeNumber(options.limit, 1, std::numeric_limits<std::uint32_t>::max());
        if (!limit) return state.UsageError(command, "--limit takes a number of runs, e.g. 10");
    }
    std::optional<RunId> shown;
    // Whether `show` was on the command line decides between the two outputs; from here on, a set
    // value in shown stands for that.
    if (show.parsed()) {
        shown = ParseRunId(options.show);
        if (!shown) return state.UsageError(show, std::string("history show") + kRunIdTakes);
    }
    StderrReporter& reporter = state.reporter;
    CommandSession session(state, options.folder);
    Workspace& ws = session.ws();
    // Asks for the folder alone, where check and delete ask for a database.
    if (!session.FolderFound()) return kNoDatabase;
    std::vector<RunRecord> runs = ReadHistory(ws.backup(), Verify::KeptCopies);
    // Worked out from the full list, before --limit cuts it.
    const RunId runningId = RunUnderWay(ws, runs);
    const std::string database = PrintablePath(ws.database.path());

    if (shown) {
        const auto run = std::find_if(runs.begin(), runs.end(), [&](const RunRecord& r) { return r.id == *shown; });
        if (run == runs.end()) {
            // An id without a record ends in the usage status, while an empty history further down
            // counts as success.
            reporter.Fail("There is no run " + std::to_string(*shown) +
                          " in the backup folder's history: `vardeck-delete-cli history` lists the runs.");
            return kUsage;
        }
        if (options.json)
            state.PrintDocument({{"database", database}, {"run", RunRecordJson(*run, run->id == runningId, true)}});
        else
            PrintRun(std::cout, *run, run->id == runningId, options.everyFile);
        return kSuccess;
    }
    // The records come newest first, so cutting the tail keeps the newest: with 25 runs and a
    // limit of 10, the last 15 are dropped.
    if (limit && runs.size() > *limit) runs.resize(*limit);
    if (options.json) {
        nlohmann::json list = nlohmann::json::array();
        for (const RunRecord& run : runs) list.push_back(RunRecordJson(run, run.id == runningId, false));
        state.PrintDocument({{"database", database}, {"runs", list}});
        return kSuccess;
    }
    // Text output says so when there are no runs; --json has already printed an empty array by
    // then.
    if (runs.empty())
        std::cout << "No runs recorded in " << PrintablePath(ws.database.path() / ws.backup().BackupDir) << ".\n";
    PrintRunLines(std::cout, runs, runningId);
    return kSuccess;
}

}  // namespace

struct ForgetOptions {
    std::string folder = ".";
    std::string before;
    bool yes = false;
};

// Joins the ids with commas: runs 3, 4 and 7 give "3, 4, 7", and an empty list gives empty text.
std::string RunList(const std::vector<RunId>& runs) {
    std::string text;
    for (const RunId run : runs) text += (text.empty() ? "" : ", ") + std::to_string(run);
    return text;
}

// Lets settled runs go: asks first at a terminal, unless --yes.
int RunForget(ToolState& state, const CLI::App& command, const ForgetOptions& options) {
    // Checked before the session is opened, so a malformed id is reported whatever the folder
    // holds.
    const std::optional<RunId> before = ParseRunId(options.before);
    if (!before) return state.UsageError(command, std::string("--before") + kRunIdTakes);
    StderrReporter& reporter = state.reporter;
    CommandSession session(state, options.folder);
    if (!session.FolderFound()) return kNoDatabase;
    const Backup backup = session.ws().backup();
    try {
        // Planned first, so that the person asked sees which runs and how much data are at stake
        // before answering.
        const ForgottenRuns planned = RunsToForget(backup, *before);
        if (!planned.unreadable.empty())
            reporter.ShowNote("Note: the records of run " + RunList(planned.unreadable) +
                              " cannot be read; they are left as they are.");
        if (planned.runs.empty()) {
            std::cout << "No run before " << *before << " to forget.\n";
            return kSuccess;
        }
        const std::string frees = Counted(planned.copies, "kept copy", "kept copies") + ", " + Megabytes(planned.bytes);
        std::cout << "Forgetting run " << RunList(planned.runs) << " lets go of " << frees
                  << "; they can no longer be undone one by one. The backup folder's latest copies stay.\n";
        // Input that is not a terminal is not asked: a script with piped input goes ahead even
        // without --yes.
        if (!options.yes && IsTerminal(StandardStream::Input)) {
            std::cout << "Forget them? [y/N] " << std::flush;
            std::string answer;
            // If the read fails, as at end of input, the answer stays empty and counts as a no.
            std::getline(std::cin, answer);
            // Just these four spellings agree; "Yes" or a "y" with a space after it is a no.
            if (answer != "y" && answer != "Y" && answer != "yes" && answer != "YES") {
                std::cout << "Nothing forgotten.\n";
                return kSuccess;
            }
        }
        // Given the same id as the plan, not the plan itself; the closing line names the runs from
        // this result.
        const ForgottenRuns done = ForgetRunsBefore(backup, *before);
        std::cout << "Forgot run " << RunList(done.runs) << ": " << frees << " freed.\n";
    } catch (const Failure& failure) {
        reporter.ShowFailure(failure.what());
        return kFailed;
    }
    return kSuccess;
}

void AddHistoryCommand(CLI::App& tool, ToolState& state) {
    // Both the parent's callback and the bound options need these fields after this function has
    // returned.
    auto options = std::make_shared<HistoryOptions>();
    auto* command = tool.add_subcommand(
        "history", "List the runs and restores recorded in the backup folder, newest first, one line each");
    AddDatabaseOption(*command, options->folder);
    command->add_option("--limit", options->limit, "Only the newest N runs")->option_text("N");
    command->add_flag("--json", options->json, "Print a JSON object");

    // Has no callback of its own: the parent's runs and finds it through parsed().
    auto* show = command->add_subcommand("show", "Show one run in full: its units, its counts of files, its outcome");
    // Bound to the same field as the parent's option, so the folder can be given before or after
    // `show`.
    AddDatabaseOption(*show, options->folder);
    show->add_option("ID", options->show, "The run's id, as `history` lists it")->required();
    show->add_flag("--files", options->everyFile, "Name every file the run copied, deleted or rewrote");
    show->add_flag("--json", options->json, "Print a JSON object (it names every file)");
    auto forget = std::make_shared<ForgetOptions>();
    auto* forgetting = command->add_subcommand(
        "forget", "Let settled runs go: delete the kept copies and mark the records of the runs before ID");
    AddDatabaseOption(*forgetting, forget->folder);
    forgetting->add_option("--before", forget->before, "The first run to keep")->option_text("ID")->required();
    forgetting->add_flag("-y,--yes", forget->yes, "Do not ask first (a terminal is asked)");
    forgetting->callback([forget, forgetting, &state] { state.exitStatus = RunForget(state, *forgetting, *forget); });
    command->callback([options, command, show, forgetting, &state] {
        // The parent's callback runs for `forget` as well. Without this return the list would be
        // printed too, and its status would replace the one RunForget left.
        if (forgetting->parsed()) return;
        state.exitStatus = RunHistoryCommand(state, *command, *show, *options);
    });
}

}  // namespace vardeck::cli
