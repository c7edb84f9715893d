#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace vardeck::cli {

// "list, plan, ..., help": the tool's commands in the order --help lists them.
std::string CommandNames(const CLI::App& tool);

// "usage: vardeck-delete-cli delete [--db DIR] [-y|--yes] ... CODE...", made
// from the command's own options, so it never falls behind them.
std::string UsageLine(const CLI::App& command);

// A mistake on the command line that the tool names before anything runs.
struct UsageMistake {
    std::string text;           // "unknown option '--frob'"
    const CLI::App* command;    // whose usage line follows it
};

// The first word of the arguments (argv without the program) that no command
// takes: an unknown command or option, an option without its value, an
// argument too many; or no command at all. Words after "--" are arguments.
std::optional<UsageMistake> FirstUsageMistake(const CLI::App& tool, const std::vector<std::string>& arguments);

// The text of a required argument that was not given, once the command line
// is known to hold no other mistake: "missing CODE (a unit code from 'list', e.g. 0465)".
std::optional<UsageMistake> MissingArgument(const CLI::App& tool);

// The arguments hold --json before any "--": stdout must then hold one JSON
// object, whatever happens.
bool AsksForJson(const std::vector<std::string>& arguments);

}  // namespace vardeck::cli
