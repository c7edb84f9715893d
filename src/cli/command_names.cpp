/*
 * Finds the command word among the raw arguments and reports one that the tool does not have. The
 * names come from the registered subcommands, so a new command is known here without a change.
 */
#include "cli/command_names.h"

#include <iostream>

#include "db/printable_text.h"

namespace vardeck::cli {

std::string CommandNames(const CLI::App& tool) {
    std::string names;
    // The filter that accepts everything is needed: called without one, CLI11 returns just the
    // subcommands met while parsing.
    for (const CLI::App* command : tool.get_subcommands([](const CLI::App*) { return true; }))
        names += (names.empty() ? "" : ", ") + command->get_name();
    return names;
}

std::optional<std::string> UnknownCommand(const CLI::App& tool, const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // For `--db X lst --json` this skips --db and X, and lst decides the result. `--db=X` is a
        // single argument, so it falls to the prefix test below and takes no following word with
        // it.
        if (word == "--db") {
            ++i;
            continue;
        }
        if (word.starts_with("-")) continue;
        const bool known = !tool.get_subcommands([&](const CLI::App* command) { return command->get_name() == word; })
                                .empty();
        if (known) return std::nullopt;
        return word;
    }
    return std::nullopt;
}

void ShowUnknownCommand(const CLI::App& tool, const std::string& name) {
    std::cerr << "unknown command '" << Printable(name) << "'\n"
              << "The commands are: " << CommandNames(tool) << ". See vardeck-delete-cli help COMMAND.\n";
}

}  // namespace vardeck::cli
