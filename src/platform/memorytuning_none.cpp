/*
 * Stands in where freed memory is not tuned, and reports that.
 */
#include "memorytuning.h"

void keepFreedMemoryForReuse() {}

bool freedMemoryTuningApplies() {
    return false;
}
