#pragma once

#include <cstddef>
#include <istream>
#include <ostream>

namespace vardeck::cli {

// Asks "Delete N units? [y/N]" on `out` and reads one answer line from `in`:
// only "y" or "yes" (in any letter case) says yes; no answer says no.
bool AskToDelete(std::istream& in, std::ostream& out, std::size_t units);

}  // namespace vardeck::cli
