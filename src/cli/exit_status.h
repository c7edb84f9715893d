#pragma once

namespace vardeck::cli {

// What the tool's exit code tells a script.
enum ExitStatus : int {
    kSuccess = 0,
    kFailed = 1,  // the operation failed, or found problems
    kUsage = 2,   // the command line was wrong; nothing was touched
};

}  // namespace vardeck::cli
