#include "platform/terminal.h"
#include "platform/win32/windows_api.h"

namespace vardeck {
namespace {

HANDLE HandleOf(StandardStream stream) {
    switch (stream) {
        case StandardStream::Input: return GetStdHandle(STD_INPUT_HANDLE);
        case StandardStream::Output: return GetStdHandle(STD_OUTPUT_HANDLE);
        case StandardStream::Error: break;
    }
    return GetStdHandle(STD_ERROR_HANDLE);
}

}  // namespace

// A console, not a file or a pipe (which take no console mode).
bool IsTerminal(StandardStream stream) {
    DWORD mode = 0;
    const HANDLE handle = HandleOf(stream);
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode);
}

std::optional<std::size_t> TerminalColumns(StandardStream stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!IsTerminal(stream) || !GetConsoleScreenBufferInfo(HandleOf(stream), &info)) return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns <= 0) return std::nullopt;
    return static_cast<std::size_t>(columns);
}

// Every console goes back to the start of its line at a carriage return.
bool TerminalRedrawsLines(StandardStream stream) { return IsTerminal(stream); }

}  // namespace vardeck
