#pragma once

namespace vardeck {

// A run's large tables (tens of thousands of entries, growing as it goes) are
// given back to the system when freed, not kept in the heap for reuse by a
// later phase that may never fit in them: the process then holds about what
// it uses. Called once, first thing in main.
void GiveLargeBlocksBackWhenFreed();

}  // namespace vardeck
