#pragma once

#include "bigblocks.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/storage_ptr.hpp>
#include <cstddef>
#include <memory>
#include <vector>

// The storage of one parsed database: a monotonic arena over bigBlocks() that
// starts with room for a file of `fileSize` bytes.
boost::json::storage_ptr databaseStorage(std::size_t fileSize);

// The memory of the database of one action (a change, a command), owned by
// the action: a database read into storage() is dropped with the arena in one
// release, not value by value, and must not outlive it.
class ActionArena {
public:
    explicit ActionArena(std::size_t fileSize);
    ActionArena(const ActionArena&) = delete;
    ActionArena& operator=(const ActionArena&) = delete;

    // Not shared, so that dropping a database in it visits nothing.
    boost::json::storage_ptr storage() { return boost::json::storage_ptr(&resource_); }

private:
    boost::json::monotonic_resource resource_;
};

// An allocator for the long arrays of the database kept in memory: an array
// of a megabyte or more is a block of bigBlocks() of its own, which goes back
// to the system when freed, however often the database is loaded again; a
// smaller one comes from the ordinary allocator.
template <class T> struct BigArrayAllocator {
    using value_type = T;
    static constexpr std::size_t kOwnBlock = std::size_t(1) << 20;

    BigArrayAllocator() = default;
    template <class U> BigArrayAllocator(const BigArrayAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count * sizeof(T) >= kOwnBlock)
            return static_cast<T*>(bigBlocks().allocate(count * sizeof(T), alignof(T)));
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* array, std::size_t count) noexcept {
        if (count * sizeof(T) >= kOwnBlock)
            bigBlocks().deallocate(array, count * sizeof(T), alignof(T));
        else
            std::allocator<T>().deallocate(array, count);
    }
    friend bool operator==(const BigArrayAllocator&, const BigArrayAllocator&) { return true; }
    friend bool operator!=(const BigArrayAllocator&, const BigArrayAllocator&) { return false; }
};

template <class T> using BigArray = std::vector<T, BigArrayAllocator<T>>;
