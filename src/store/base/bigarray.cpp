/*
 * Passes array requests on to bigBlocks(), with size and alignment supplied again by the caller on
 * freeing.
 */
#include "bigarray.h"

#include "bigblocks.h"

void* allocateBigArray(std::size_t bytes, std::size_t alignment) {
    return bigBlocks().allocate(bytes, alignment);
}

void freeBigArray(void* array, std::size_t bytes, std::size_t alignment) noexcept {
    bigBlocks().deallocate(array, bytes, alignment);
}
