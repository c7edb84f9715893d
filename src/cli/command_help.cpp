#include <iostream>
#include <memory>
#include <string>

#include "cli/command_names.h"
#include "cli/commands.h"
#include "cli/exit_status.h"

namespace vardeck::cli {

void AddHelpCommand(CLI::App& tool, int& exitStatus) {
    auto name = std::make_shared<std::string>();
    auto* command = tool.add_subcommand("help", "Print the help of the tool, or of COMMAND");
    command->add_option("COMMAND", *name, "The command to describe");
    command->callback([name, &tool, &exitStatus] {
        // App::help() would describe the command chosen, which is this one.
        const auto formatter = tool.get_formatter();
        if (name->empty()) {
            std::cout << formatter->make_help(&tool, tool.get_name(), CLI::AppFormatMode::Normal);
            return;
        }
        const auto named = tool.get_subcommands([&](const CLI::App* other) { return other->get_name() == *name; });
        if (named.empty()) {
            ShowUnknownCommand(tool, *name);
            exitStatus = kUsage;
            return;
        }
        std::cout << formatter->make_help(named.front(), tool.get_name() + " " + *name, CLI::AppFormatMode::Normal);
    });
}

}  // namespace vardeck::cli
