#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

#include "cli/dry_run.h"

namespace vardeck::cli {

void PrintPlan(std::ostream& out, const Plan& plan);
nlohmann::json PlanJson(const Plan& plan);

}  // namespace vardeck::cli
