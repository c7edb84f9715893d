/*
 * Builds the command line, runs the chosen command and turns its result into the process's exit
 * code. One ToolState is handed to each command that needs it and carries the JSON choice, the
 * reporter and the exit status back to main. Usage mistakes are looked for before parsing and
 * again when parsing fails, and an exception that escapes RunTool becomes a reported failure.
 */
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "cli/tool_state.h"
#include "cli/usage.h"
#include "db/printable_text.h"
#include "platform/large_blocks.h"

#ifndef VARDECK_VERSION
// Has to be a string literal, since the version flag joins it to the tool's name at compile time.
#define VARDECK_VERSION "unknown"
#endif

namespace {

using namespace vardeck;
using namespace vardeck::cli;

int RunTool(ToolState& state, int argc, char** argv) {
    CLI::App tool{"Deletes intersections (units) from a traffic-signal database folder, with everything that "
                  "depends on them, after copying every file it changes into the backup folder \"restore\"."};
    tool.name("vardeck-delete-cli");
    tool.set_version_flag("--version", "vardeck-delete-cli " VARDECK_VERSION);
    tool.require_subcommand(1);
    tool.footer("Exit codes, the same for every command: 0 done; 1 failed (or `check` found problems, `plan` "
                "predicts a stop half-way); 2 a usage error or no database; 129, 130, 143 stopped by a hang-up, Ctrl-C or "
                "TERM. More in `man vardeck-delete-cli`.");
    AddDatabaseOptionBeforeCommand(tool);

    AddListCommand(tool, state);
    AddPlanCommand(tool, state);
    AddCheckCommand(tool, state);
    AddDeleteCommand(tool, state);
    AddRestoreCommand(tool, state);
    AddHistoryCommand(tool, state);
    AddMakeSampleCommand(tool, state);
    AddHelpCommand(tool, state);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Settled before the first check that can report a usage mistake, so the choice of JSON is
    // known by then even though nothing has been parsed.
    state.json = AsksForJson(arguments);
    // Named in the tool's own words, before CLI11 would word them its way.
    if (const auto mistake = FirstUsageMistake(tool, arguments)) return state.UsageError(*mistake->command, mistake->text);
    // CLI11 reports --help and --version by throwing Success, which derives from ParseError. It
    // must be caught first, or a request for help would end as a usage error.
    try {
        tool.parse(argc, argv);
    } catch (const CLI::Success& done) {
        state.json = false;  // --help and --version print text, whatever else was asked
        return tool.exit(done);
    } catch (const CLI::ParseError& error) {
        // A missing argument is reported in the tool's own words; CLI11's text is used only when
        // that finds nothing.
        if (const auto missing = MissingArgument(tool)) return state.UsageError(*missing->command, missing->text);
        return state.UsageError(tool, error.what());
    }
    return state.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
    GiveLargeBlocksBackWhenFreed();
    ToolState state;
    try {
        state.exitStatus = RunTool(state, argc, argv);
    } catch (const std::exception& error) {
        // Whatever a command did not expect still ends it the way a failure does.
        state.reporter.ShowFailure(error.what());
        state.exitStatus = kFailed;
    }
    // Reached after a failure as well as after success, so JSON output is finished in both cases.
    state.FinishJson();
    return state.exitStatus;
}
