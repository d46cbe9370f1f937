#pragma once

#include "bigblocks.h"

#include <boost/json/storage_ptr.hpp>
#include <cstddef>

// The storage of one parsed database: a monotonic arena over bigBlocks() that
// starts with room for a file of `fileSize` bytes.
boost::json::storage_ptr databaseStorage(std::size_t fileSize);
