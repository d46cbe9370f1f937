#include "memorytuning.h"

#include <malloc.h>

void keepFreedMemoryForReuse() {
    // Every block comes from the heap, never from a mapping of its own that
    // free() would unmap, and the heap is not shrunk after each action. At
    // 100,000 files this turns thousands of page faults per action into none.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

bool freedMemoryTuningApplies() {
    return true;
}
