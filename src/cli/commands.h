#pragma once

#include <CLI/CLI.hpp>

namespace vardeck::cli {

// Each subcommand adds itself to the tool; when it is the one chosen, its
// callback runs it and stores the exit status.
void AddListCommand(CLI::App& tool, int& exitStatus);
void AddPlanCommand(CLI::App& tool, int& exitStatus);
void AddCheckCommand(CLI::App& tool, int& exitStatus);
void AddDeleteCommand(CLI::App& tool, int& exitStatus);
void AddRestoreCommand(CLI::App& tool, int& exitStatus);
void AddHistoryCommand(CLI::App& tool, int& exitStatus);
void AddMakeSampleCommand(CLI::App& tool, int& exitStatus);
void AddHelpCommand(CLI::App& tool, int& exitStatus);

}  // namespace vardeck::cli
