#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command_names.h"
#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "db/printable_text.h"
#include "platform/large_blocks.h"

#ifndef VARDECK_VERSION
#define VARDECK_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    using namespace vardeck;
    using namespace vardeck::cli;
    GiveLargeBlocksBackWhenFreed();

    CLI::App tool{"Deletes intersections (units) from a traffic-signal database folder, with everything that "
                  "depends on them, after copying every file it changes into the backup folder \"restore\"."};
    tool.name("vardeck-delete-cli");
    tool.set_version_flag("--version", "vardeck-delete-cli " VARDECK_VERSION);
    tool.require_subcommand(1);
    AddDatabaseOptionBeforeCommand(tool);

    int exitStatus = kSuccess;
    AddListCommand(tool, exitStatus);
    AddPlanCommand(tool, exitStatus);
    AddCheckCommand(tool, exitStatus);
    AddDeleteCommand(tool, exitStatus);
    AddRestoreCommand(tool, exitStatus);
    AddHistoryCommand(tool, exitStatus);
    AddMakeSampleCommand(tool, exitStatus);
    AddHelpCommand(tool, exitStatus);

    // CLI11 would call a word that names no command an unexpected argument.
    if (const auto unknown = UnknownCommand(tool, std::vector<std::string>(argv + 1, argv + argc))) {
        ShowUnknownCommand(tool, *unknown);
        return kUsage;
    }
    try {
        tool.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return tool.exit(error) == 0 ? kSuccess : kUsage;
    } catch (const std::exception& error) {
        // Whatever a command did not expect still ends it the way a failure does.
        std::cerr << ErrorBoxText(error.what()) << std::endl;
        return kFailed;
    }
    return exitStatus;
}
