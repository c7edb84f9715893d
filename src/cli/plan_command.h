#pragma once

#include <string>
#include <vector>

#include "cli/tool_state.h"

namespace vardeck::cli {

struct PlanOptions {
    std::string folder = ".";
    bool json = false;
    bool everyFile = false;
    bool quiet = false;
    std::vector<std::string> codes;
};

// `plan`, and `delete --dry-run`: everything `delete` with the same codes
// would do, touching nothing; ends as `delete` would end before changing
// anything, with the same stderr lines and exit status.
int RunPlan(ToolState& state, const PlanOptions& options);

}  // namespace vardeck::cli
