#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

#include "inspect/dry_run.h"

namespace vardeck::cli {

// Every unit, detector, link, section, list, record, slot and route file by
// name; the files copied and deleted by count only, unless `everyFile`.
// Lines are wrapped at `width`.
// How many of the plan's backup copies are of files the run deletes or
// rewrites; the others are of files it may rewrite and leaves as they are.
std::size_t CopiesOfChangedFiles(const Plan& plan);

void PrintPlan(std::ostream& out, const Plan& plan, bool everyFile, std::size_t width);
nlohmann::json PlanJson(const Plan& plan);

}  // namespace vardeck::cli
