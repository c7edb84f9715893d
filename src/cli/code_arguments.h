#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/stderr_reporter.h"
#include "db/string_list.h"
#include "deletion/workspace.h"

namespace vardeck::cli {

// The CODE... arguments of delete and plan.
void AddCodeArguments(CLI::App& command, std::vector<std::string>& codes);

// The Selection the window would make from these codes ticked in advance and
// "Go!": the ticked units in check-list order. A code that ticks no unit in
// service is a usage error: it is named on stderr and nothing is returned.
std::optional<StringList> SelectionFromCodes(const Workspace& loaded, const std::vector<std::string>& codes,
                                             StderrReporter& reporter);

}  // namespace vardeck::cli
