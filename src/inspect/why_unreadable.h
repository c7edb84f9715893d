#pragma once

#include <cstddef>
#include <string>

#include "db/counted_file.h"

namespace vardeck {

// Why a file could not be read, as the end of a sentence that starts with its
// name: "is missing", "is locked by another process", "is shorter than 24 bytes".
std::string WhyUnreadable(const CountedRead& read, std::size_t bytesNeeded);

}  // namespace vardeck
