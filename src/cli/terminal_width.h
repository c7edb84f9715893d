#pragma once

#include <cstddef>

namespace vardeck::cli {

// The width to wrap text at: the terminal's, when `fd` is one; otherwise a
// fixed width, so that files and pipes get the same text everywhere.
std::size_t LineWidth(int fd);

constexpr std::size_t kFixedLineWidth = 100;

}  // namespace vardeck::cli
