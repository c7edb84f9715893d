#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <string_view>

namespace vardeck::cli {

// Asks "Delete N units? [y/N]" through `show` and reads one answer line from
// `in`: only "y" or "yes" (in any letter case) says yes; no answer says no.
bool AskToDelete(std::istream& in, const std::function<void(std::string_view)>& show, std::size_t units);

}  // namespace vardeck::cli
