#include "platform/large_blocks.h"

namespace vardeck {

// The Windows heap gives large blocks back to the system when they are freed.
void GiveLargeBlocksBackWhenFreed() {}

}  // namespace vardeck
