#pragma once

#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "inspect/problem.h"

namespace vardeck::cli {

// One line a problem: "where: text".
void PrintProblems(std::ostream& out, const std::vector<Problem>& problems);

// [{"kind", "where", "text", "canStopRun"}...], all texts printable ASCII.
nlohmann::json ProblemsJson(const std::vector<Problem>& problems);

}  // namespace vardeck::cli
