#pragma once

#include <string>

#include "db/string_list.h"
#include "deletion/run_footprint.h"
#include "deletion/workspace.h"

namespace vardeck::cli {

// "3 units", "1 unit".
std::string Counted(std::size_t count, const char* singular, const char* plural);

// One line on what a finished run deleted.
std::string SummaryLine(const Workspace& ws, const RunFootprint& run, const RunOutcome& outcome);

}  // namespace vardeck::cli
