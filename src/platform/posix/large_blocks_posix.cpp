#include "platform/large_blocks.h"

#include <malloc.h>

namespace vardeck {

void GiveLargeBlocksBackWhenFreed() {
#ifdef __GLIBC__
    // Blocks from 128 KiB up get mappings of their own. Set once, the threshold
    // no longer rises with each large block freed, as it does by default until
    // tens of megabytes stay in the heap unused.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace vardeck
