/*
 * Answers questions about the standard streams through their console handles, and opens the
 * console itself for text that must not follow a redirection. IsTerminal is the test the other
 * stream queries rest on; the controlling terminal holds its own handle and asks that one instead.
 */
#include <string>

#include "platform/terminal.h"
#include "platform/win32/win32_io.h"

namespace vardeck {
namespace {

HANDLE HandleOf(StandardStream stream) {
    switch (stream) {
        case StandardStream::Input: return GetStdHandle(STD_INPUT_HANDLE);
        case StandardStream::Output: return GetStdHandle(STD_OUTPUT_HANDLE);
        case StandardStream::Errors: break;
    }
    return GetStdHandle(STD_ERROR_HANDLE);
}

}  // namespace

// A console, not a file or a pipe (which take no console mode).
bool IsTerminal(StandardStream stream) {
    DWORD mode = 0;
    const HANDLE handle = HandleOf(stream);
    // A process without a standard stream can get a null handle. The null device is a character
    // device too, and only GetConsoleMode tells it from a console.
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode);
}

std::optional<std::size_t> TerminalColumns(StandardStream stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // The buffer query needs an output handle, so Input gives nullopt even when it is a console.
    if (!IsTerminal(stream) || !GetConsoleScreenBufferInfo(HandleOf(stream), &info)) return std::nullopt;
    // Both window edges are inclusive: Left 0 and Right 119 make 120 columns.
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns <= 0) return std::nullopt;
    return static_cast<std::size_t>(columns);
}

// Every console goes back to the start of its line at a carriage return.
bool TerminalRedrawsLines(StandardStream stream) { return IsTerminal(stream); }

namespace {

// The console of the person who started the program, whatever the standard
// streams were sent to.
class Win32ControllingTerminal : public ControllingTerminal {
public:
    explicit Win32ControllingTerminal(win32::Handle console) : console_(std::move(console)) {}

    void Write(std::string_view text) override {
        const std::optional<std::wstring> wide = win32::Wide(text);
        // Text that cannot be converted is dropped whole, and the caller is not told.
        if (!wide) return;
        DWORD written = 0;
        WriteConsoleW(console_.get(), wide->data(), static_cast<DWORD>(wide->size()), &written, nullptr);
    }
    std::optional<std::size_t> Columns() override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(console_.get(), &info)) return std::nullopt;
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns <= 0) return std::nullopt;
        return static_cast<std::size_t>(columns);
    }

private:
    win32::Handle console_;
};

}  // namespace

std::unique_ptr<ControllingTerminal> OpenControllingTerminal() {
    // CONOUT$ names the console's active screen buffer even when standard output is redirected.
    // Write access serves Write, and read access serves the queries for mode and size.
    win32::Handle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD mode = 0;
    if (!console.valid() || !GetConsoleMode(console.get(), &mode)) return nullptr;
    return std::make_unique<Win32ControllingTerminal>(std::move(console));
}

}  // namespace vardeck
