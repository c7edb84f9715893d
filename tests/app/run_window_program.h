#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_program.h"

namespace vardeck::test {

using WindowProgramRun = ProgramRun;

// Runs the built vardeck-delete with the arguments and nothing in its
// environment but `environment` ("NAME=value"), in `workingFolder`; ends it
// when it is still running after `limit`.
WindowProgramRun RunWindowProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                                  const std::filesystem::path& workingFolder, std::chrono::milliseconds limit);

}  // namespace vardeck::test
