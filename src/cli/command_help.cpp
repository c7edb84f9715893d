/*
 * Adds the help subcommand, which prints the tool's own help when no name is given and otherwise
 * that of the named subcommand.
 */
#include <iostream>
#include <memory>
#include <string>

#include "cli/usage.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "db/printable_text.h"

namespace vardeck::cli {

void AddHelpCommand(CLI::App& tool, ToolState& state) {
    auto name = std::make_shared<std::string>();
    auto* command = tool.add_subcommand("help", "Print the help of the tool, or of COMMAND");
    command->add_option("COMMAND", *name, "The command to describe");
    // The tool is looked at when the callback runs, so subcommands added after this one are found
    // too.
    command->callback([name, &tool, &state] {
        // App::help() would describe the command chosen, which is this one.
        const auto formatter = tool.get_formatter();
        if (name->empty()) {
            std::cout << formatter->make_help(&tool, tool.get_name(), CLI::AppFormatMode::Normal);
            return;
        }
        // Called with a filter, this searches the declared subcommands, not just those on the
        // command line.
        const auto named = tool.get_subcommands([&](const CLI::App* other) { return other->get_name() == *name; });
        if (named.empty()) {
            state.exitStatus = state.UsageError(tool, "unknown command '" + Printable(*name) + "'");
            return;
        }
        std::cout << formatter->make_help(named.front(), tool.get_name() + " " + *name, CLI::AppFormatMode::Normal);
    });
}

}  // namespace vardeck::cli
