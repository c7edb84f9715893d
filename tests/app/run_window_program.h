#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vardeck::test {

struct WindowProgramRun {
    bool stillRunning = false;  // ended by the test at the time limit
    int exitStatus = -1;        // when it ended on its own; -1 for a signal
    std::string out;
    std::string err;

    std::vector<std::string> ErrLines() const;
};

// Runs the built vardeck-delete with the arguments and nothing in its
// environment but `environment` ("NAME=value"), in `workingFolder`; ends it
// when it is still running after `limit`.
WindowProgramRun RunWindowProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                                  const std::filesystem::path& workingFolder, std::chrono::milliseconds limit);

}  // namespace vardeck::test
