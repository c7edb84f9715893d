#pragma once

#include "support/database_builder.h"

namespace vardeck::test {

// Two units with a detector and a link each, a section of both with a value
// file, a configuration list naming the section, a history record of that
// configuration with its time-of-day slot, and a route naming the section:
// every file the consistency check reads, with nothing for it to find.
void WriteConsistentDatabase(const ScratchFolder& folder);

}  // namespace vardeck::test
