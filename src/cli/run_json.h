#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "deletion/run_footprint.h"
#include "deletion/workspace.h"

namespace vardeck::cli {

// What `delete --json` prints of a run that ended, with the failure that
// stopped it half-way, if any.
nlohmann::json RunJson(const Workspace& ws, const RunFootprint& run, const RunOutcome& outcome,
                       const std::optional<std::string>& failure);

}  // namespace vardeck::cli
