#include "bigblocks.h"

#include <boost/json/storage_ptr.hpp>

void adviseHugePages(void*, std::size_t) {}

boost::json::memory_resource& bigBlocks() {
    return *boost::json::storage_ptr().get(); // the default resource
}
