#pragma once

#include "bigarray.h"
#include "bigblocks.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/storage_ptr.hpp>
#include <cstddef>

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
