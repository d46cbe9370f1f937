#include "bigmemory.h"

#include <algorithm>
#include <boost/json/monotonic_resource.hpp>

namespace {

// Room for the parsed database, from measurements: about twice the file.
constexpr std::size_t kArenaPerFileByte = 2;
constexpr std::size_t kSmallestArena = std::size_t(64) << 10;

} // namespace

boost::json::storage_ptr databaseStorage(std::size_t fileSize) {
    const std::size_t initial = std::max(kSmallestArena, fileSize * kArenaPerFileByte);
    return boost::json::make_shared_resource<boost::json::monotonic_resource>(
        initial, boost::json::storage_ptr(&bigBlocks()));
}
