#include "cli/terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace vardeck::cli {
namespace {

// Narrower than this, wrapping helps no one.
constexpr std::size_t kNarrowest = 40;

}  // namespace

std::size_t LineWidth(int fd) {
    winsize size{};
    if (isatty(fd) != 1 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kFixedLineWidth;
    return size.ws_col < kNarrowest ? kNarrowest : size.ws_col;
}

}  // namespace vardeck::cli
