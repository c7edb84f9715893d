/*
 * Starts the window program for a test by packing the caller's values and the path set at build
 * time into one call for the general program runner.
 */
#include "run_window_program.h"

namespace vardeck::test {

WindowProgramRun RunWindowProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                                  const std::filesystem::path& workingFolder, std::chrono::milliseconds limit) {
    ProgramCall call;
    call.program = VARDECK_WINDOW_PATH;
    call.arguments = arguments;
    call.environment = environment;
    call.workingFolder = workingFolder;
    call.limit = limit;
    return RunProgram(call);
}

}  // namespace vardeck::test
