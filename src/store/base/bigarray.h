#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A block of the system's own for one long array, mapped for it where the
// system allows, and given back to the system when freed.
void* allocateBigArray(std::size_t bytes, std::size_t alignment);
void freeBigArray(void* array, std::size_t bytes, std::size_t alignment) noexcept;

// An allocator for long arrays: one of a megabyte or more is a block of its
// own, which goes back to the system as soon as it is freed, whatever the
// ordinary allocator's thresholds have become and whichever thread freed it;
// a smaller one comes from the ordinary allocator. Without it the arrays a
// listing or a load grows and drops stay as free room in the allocator of
// the thread that made them, of no use to any other.
template <class T> struct BigArrayAllocator {
    using value_type = T;
    static constexpr std::size_t kOwnBlock = std::size_t(1) << 20;

    BigArrayAllocator() = default;
    template <class U> BigArrayAllocator(const BigArrayAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count * sizeof(T) >= kOwnBlock)
            return static_cast<T*>(allocateBigArray(count * sizeof(T), alignof(T)));
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* array, std::size_t count) noexcept {
        if (count * sizeof(T) >= kOwnBlock)
            freeBigArray(array, count * sizeof(T), alignof(T));
        else
            std::allocator<T>().deallocate(array, count);
    }
    friend bool operator==(const BigArrayAllocator&, const BigArrayAllocator&) { return true; }
    friend bool operator!=(const BigArrayAllocator&, const BigArrayAllocator&) { return false; }
};

template <class T> using BigArray = std::vector<T, BigArrayAllocator<T>>;
using BigString = std::basic_string<char, std::char_traits<char>, BigArrayAllocator<char>>;
