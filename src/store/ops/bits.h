#pragma once

// The two compiler builtins the scans of the written text use, and the byte
// order they assume, in one place: another compiler gets plain C++ here.

#include <cstdint>

#if defined(__GNUC__) || defined(__clang__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the scans read eight bytes as one number, the first byte lowest");
#elif !defined(_M_X64) && !defined(_M_ARM64)
#error "say here whether this target is little-endian"
#endif

// Asks the processor to bring `address` into the cache; it may do nothing.
inline void prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#endif
}

// The index of the lowest set bit of `bits`, which is not 0.
inline int lowestSetBit(std::uint64_t bits) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(bits);
#else
    int index = 0;
    while (!(bits & 1)) {
        bits >>= 1;
        ++index;
    }
    return index;
#endif
}
