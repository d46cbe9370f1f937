/*
 * Hands out Boost.JSON's default memory resource, which outlives the temporary storage_ptr.
 */
#include "bigblocks.h"

#include <boost/json/storage_ptr.hpp>

boost::json::memory_resource& bigBlocks() {
    return *boost::json::storage_ptr().get(); // the default resource
}
