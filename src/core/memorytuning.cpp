#include "memorytuning.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keepFreedMemoryForReuse() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 256 << 20); // large blocks from the heap, not from mmap
    mallopt(M_TRIM_THRESHOLD, 512 << 20); // and the heap is not shrunk after each action
#endif
}
