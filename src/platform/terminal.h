#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace vardeck {

// The standard streams of the process.
enum class StandardStream { Input, Output, Errors };

// The stream is a terminal (not a file, a pipe or nothing).
bool IsTerminal(StandardStream stream);

// The width of the terminal the stream is, in columns; nullopt when it is no
// terminal or does not tell.
std::optional<std::size_t> TerminalColumns(StandardStream stream);

// Whether a line written to the terminal can be written over (a carriage
// return goes back to its start): not on a terminal that says it is dumb.
bool TerminalRedrawsLines(StandardStream stream);

// The terminal of the person who started the program, for what must reach
// them wherever the standard streams go (a question before a deletion).
class ControllingTerminal {
public:
    virtual ~ControllingTerminal() = default;
    virtual void Write(std::string_view text) = 0;
    virtual std::optional<std::size_t> Columns() = 0;
};

// The controlling terminal, or null when the process has none.
std::unique_ptr<ControllingTerminal> OpenControllingTerminal();

}  // namespace vardeck
