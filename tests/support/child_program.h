#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardeck::test {

// How a test starts a built program of the project in a process of its own.
struct ProgramCall {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    // Nothing but these ("NAME=value") in its environment; the tests' own when absent.
    std::optional<std::vector<std::string>> environment;
    std::filesystem::path workingFolder;  // the tests' own when empty
    // Runs as this user (by number) when the tests run as root: permissions mean nothing to root.
    std::optional<unsigned> user;
    // Ended when it is still running after this long; waited for when absent.
    std::optional<std::chrono::milliseconds> limit;
};

struct ProgramRun {
    bool stillRunning = false;  // ended by the test at the time limit
    int exitStatus = -1;        // when it ended on its own; -1 for a signal
    std::string out;
    std::string err;

    std::vector<std::string> ErrLines() const;
};

// Runs the program and collects what it wrote. Output goes to files, so
// neither stream can fill a pipe and stall it.
ProgramRun RunProgram(const ProgramCall& call);

}  // namespace vardeck::test
