#include "cli/line_width.h"

namespace vardeck::cli {
namespace {

// Narrower than this, wrapping helps no one.
constexpr std::size_t kNarrowest = 40;

}  // namespace

std::size_t LineWidth(std::optional<std::size_t> terminalColumns) {
    if (!terminalColumns) return kFixedLineWidth;
    return *terminalColumns < kNarrowest ? kNarrowest : *terminalColumns;
}

}  // namespace vardeck::cli
