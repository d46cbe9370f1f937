/*
 * Sizes and builds the monotonic arenas for parsed databases, shared or owned by one action, both
 * drawing their blocks from bigBlocks().
 */
#include "bigmemory.h"

#include <algorithm>
#include <boost/json/monotonic_resource.hpp>

namespace {

// Room for the parsed database, from measurements: about twice the file.
constexpr std::size_t kArenaPerFileByte = 2;
constexpr std::size_t kSmallestArena = std::size_t(64) << 10;

} // namespace

namespace {

std::size_t initialArena(std::size_t fileSize) {
    // Only the first block's size: a 10,000-byte file gets the 65,536-byte floor, a 1,000,000-byte
    // one 2,000,000.
    return std::max(kSmallestArena, fileSize * kArenaPerFileByte);
}

} // namespace

boost::json::storage_ptr databaseStorage(std::size_t fileSize) {
    return boost::json::make_shared_resource<boost::json::monotonic_resource>(
        initialArena(fileSize), boost::json::storage_ptr(&bigBlocks()));
}

ActionArena::ActionArena(std::size_t fileSize)
    : resource_(initialArena(fileSize), boost::json::storage_ptr(&bigBlocks())) {}
