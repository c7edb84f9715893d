#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace vardeck::cli {

// "list, plan, ..., help": the tool's commands in the order --help lists them.
std::string CommandNames(const CLI::App& tool);

// The command word of the arguments (argv without the program) when it names
// no command of the tool; the options before it are skipped, --db with its value.
std::optional<std::string> UnknownCommand(const CLI::App& tool, const std::vector<std::string>& arguments);

// "unknown command 'NAME'" and the commands there are, on stderr.
void ShowUnknownCommand(const CLI::App& tool, const std::string& name);

}  // namespace vardeck::cli
