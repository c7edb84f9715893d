#pragma once

#include <cstddef>
#include <optional>

namespace vardeck::cli {

constexpr std::size_t kFixedLineWidth = 100;

// The width to wrap text at: the terminal's, when the text goes to one that
// tells its columns; otherwise a fixed width, so that files and pipes get the
// same text everywhere.
std::size_t LineWidth(std::optional<std::size_t> terminalColumns);

}  // namespace vardeck::cli
