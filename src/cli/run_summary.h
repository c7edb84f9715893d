#pragma once

#include <string>

#include "db/string_list.h"
#include "deletion/workspace.h"

namespace vardeck::cli {

// The touched sections the clean-up emptied (and so removed or began to
// remove), in TouchedSections order, each once.
StringList RemovedSections(const Workspace& ws);

// "3 units", "1 unit".
std::string Counted(std::size_t count, const char* singular, const char* plural);

// One line on what a finished run deleted.
std::string SummaryLine(const Workspace& ws);

}  // namespace vardeck::cli
