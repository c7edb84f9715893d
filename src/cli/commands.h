#pragma once

#include <CLI/CLI.hpp>

#include "cli/tool_state.h"

namespace vardeck::cli {

// Each subcommand adds itself to the tool; when it is the one chosen, its
// callback runs it and stores the exit status in the state.
void AddListCommand(CLI::App& tool, ToolState& state);
void AddPlanCommand(CLI::App& tool, ToolState& state);
void AddCheckCommand(CLI::App& tool, ToolState& state);
void AddDeleteCommand(CLI::App& tool, ToolState& state);
void AddRestoreCommand(CLI::App& tool, ToolState& state);
void AddHistoryCommand(CLI::App& tool, ToolState& state);
void AddMakeSampleCommand(CLI::App& tool, ToolState& state);
void AddHelpCommand(CLI::App& tool, ToolState& state);

}  // namespace vardeck::cli
