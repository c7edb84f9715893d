#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_program.h"

namespace vardeck::test {

struct ToolRun : ProgramRun {
    int endedBySignal = 0;  // the signal that ended the tool, if one did
    nlohmann::json Json() const { return nlohmann::json::parse(out); }
};

// Runs the built vardeck-delete-cli with the arguments, in the working folder
// when one is given, and waits for it.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder = {});

// The same as another user (by number), when the tests run as root; as the
// user running them otherwise. Permissions mean nothing to root.
ToolRun RunToolAs(std::optional<unsigned> user, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workingFolder = {});

// The same on a pseudo-terminal, as someone at a terminal runs it: stdin,
// stdout and stderr are the terminal, which is the tool's controlling one;
// `typed` is typed in at the start. `out` is everything the terminal showed
// (the typed text echoed, lines ending in "\r\n"); `err` is what went to
// stderr when it was sent elsewhere, else empty.
struct Terminal {
    std::string term = "xterm";  // the TERM it runs with; empty: none
    unsigned short columns = 80;
    bool errorsToFile = false;  // `2>log`
    bool inputFromNothing = false;  // `</dev/null`
};
ToolRun RunToolOnTerminal(const std::vector<std::string>& arguments, const std::string& typed,
                          const Terminal& terminal = {});
// The same, and once the terminal first shows `when`: `keys` typed on it (a
// Ctrl-C is "\x03"), then `signal` sent to the tool, where given.
struct TerminalTrigger {
    std::string when;
    std::string keys;
    int signal = 0;
    int typedAgainAfterMs = 0;  // above 0: `keys` typed once more after that pause, as a second Ctrl-C
};
ToolRun RunToolOnTerminal(const std::vector<std::string>& arguments, const std::string& typed,
                          const TerminalTrigger& trigger, const Terminal& terminal = {});

}  // namespace vardeck::test
