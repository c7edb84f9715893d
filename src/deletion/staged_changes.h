#pragma once

#include <functional>

#include "deletion/run_context.h"

namespace vardeck {

// Runs the steps with their checked rewrites and deletions staged (see
// StagingFileSystem): each is written or checked at its own step and fails
// there with that step's text, as ever, but all of them are made after one
// flush shared by all, in the order they were staged, instead of a flush for
// every file. When a step fails, the changes staged before it are made first,
// as one change at a time would have left them. A change that cannot be made
// stops the run with the text its step raises for that failure. Where the file
// system has no batches (a dry run), the steps make their changes themselves.
// The steps are given the run working through the staging file system.
void WithChangesStaged(const RunContext& run, const std::function<void(RunContext&)>& steps);

}  // namespace vardeck
