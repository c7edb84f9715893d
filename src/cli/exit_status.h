#pragma once

namespace vardeck::cli {

// What the tool's exit code tells a script; the same for every command.
enum ExitStatus : int {
    kSuccess = 0,     // done; also a deletion declined at the question
    kFailed = 1,      // the command failed; `check` found problems; `plan` predicts a stop half-way
    kUsage = 2,       // the command line was wrong; nothing was touched
    kNoDatabase = 2,  // no database folder (no units.dir); nothing was touched
    // A delete or restore stopped by a hang-up, Ctrl-C or TERM exits 128 + the
    // signal (129, 130, 143), as a shell reports one that ended it: ExitStatusOf.
};

}  // namespace vardeck::cli
