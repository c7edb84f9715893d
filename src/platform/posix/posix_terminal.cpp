/*
 * Answers whether a standard stream is a terminal and how wide it is, and writes to the
 * controlling terminal even where the standard streams are redirected. Both width queries go
 * through ColumnsOf, which gives nothing when no width is known.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/terminal.h"

namespace vardeck {
namespace {

int DescriptorOf(StandardStream stream) {
    switch (stream) {
        case StandardStream::Input: return STDIN_FILENO;
        case StandardStream::Output: return STDOUT_FILENO;
        case StandardStream::Errors: return STDERR_FILENO;
    }
    // isatty fails on -1, so a value outside the enum reads as no terminal.
    return -1;
}

// A terminal may report 0 columns when its size was never set; that counts as unknown, so callers
// never get a width of 0.
std::optional<std::size_t> ColumnsOf(int fd) {
    winsize size{};
    if (isatty(fd) != 1 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return size.ws_col;
}

class PosixControllingTerminal : public ControllingTerminal {
public:
    explicit PosixControllingTerminal(int fd) : fd_(fd) {}
    ~PosixControllingTerminal() override { close(fd_); }
    PosixControllingTerminal(const PosixControllingTerminal&) = delete;
    PosixControllingTerminal& operator=(const PosixControllingTerminal&) = delete;

    void Write(std::string_view text) override {
        while (!text.empty()) {
            const ssize_t written = write(fd_, text.data(), text.size());
            if (written < 0 && errno == EINTR) continue;
            // A terminal that went away cannot be told more.
            if (written <= 0) return;
            // write may take only part of the text; the loop goes on with the rest.
            text.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    std::optional<std::size_t> Columns() override { return ColumnsOf(fd_); }

private:
    int fd_;
};

}  // namespace

bool IsTerminal(StandardStream stream) { return isatty(DescriptorOf(stream)) == 1; }

std::optional<std::size_t> TerminalColumns(StandardStream stream) { return ColumnsOf(DescriptorOf(stream)); }

std::unique_ptr<ControllingTerminal> OpenControllingTerminal() {
    // The open fails where the process has no controlling terminal, and the caller then gets null.
    const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixControllingTerminal>(fd);
}

bool TerminalRedrawsLines(StandardStream stream) {
    if (!IsTerminal(stream)) return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

}  // namespace vardeck
