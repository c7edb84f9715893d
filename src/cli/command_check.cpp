/*
 * Runs the check subcommand: it opens a session on the chosen folder, collects the inconsistencies
 * and prints them as JSON or as text with a count. The exit status carries the verdict even when
 * nothing is printed.
 */
#include <iostream>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "inspect/consistency_check.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "cli/problem_output.h"
#include "cli/run_summary.h"
#include "db/printable_text.h"

namespace vardeck::cli {
namespace {

struct CheckOptions {
    std::string folder = ".";
    bool json = false;
    bool quiet = false;
};

int RunCheck(ToolState& state, const CheckOptions& options) {
    state.reporter.SetQuiet(options.quiet);
    CommandSession session(state, options.folder);
    Workspace& ws = session.ws();
    // Scripts tell "no database" from "problems found" by the exit status.
    if (!session.DatabaseFound()) return kNoDatabase;

    const auto problems = CheckConsistency(session.fs(), ws.database.path());
    // --json is tested first, so its document is printed even together with the quiet flag.
    if (options.json) {
        state.PrintDocument({{"database", PrintablePath(ws.database.path())},
                             {"problems", ProblemsJson(problems)}});
    } else if (!options.quiet) {
        PrintProblems(std::cout, problems);
        std::cout << (problems.empty() ? std::string("No problems found.")
                                       : Counted(problems.size(), "problem", "problems") + " found.")
                  << '\n';
    }
    // Goes through the reporter, not std::cout, so it stays out of the text result.
    NoteEarlierRuns(ws, state.reporter);
    return problems.empty() ? kSuccess : kFailed;
}

}  // namespace

void AddCheckCommand(CLI::App& tool, ToolState& state) {
    // The option fields are bound by reference and filled during parsing, after this function has
    // returned; the callback's copy of the pointer keeps them alive.
    auto options = std::make_shared<CheckOptions>();
    auto* command = tool.add_subcommand(
        "check", "Report inconsistencies and what would stop a deletion half-way, changing nothing "
                 "(exit 0 when clean, 1 when problems were found, 2 when there is no database)");
    AddDatabaseOption(*command, options->folder);
    command->add_flag("--json", options->json, "Print a JSON object");
    AddQuietFlag(*command, options->quiet);
    command->callback([options, &state] { state.exitStatus = RunCheck(state, *options); });
}

}  // namespace vardeck::cli
