#pragma once

#include <boost/json/memory_resource.hpp>

// Memory for the blocks as large as data.json: the parsed database and the
// bytes read. On Linux each block is mapped for itself and goes back to the
// system as soon as it is freed; elsewhere the blocks come from the ordinary
// allocator. (Transparent huge pages for them saved page faults but cost more
// than they saved, most of all right after another program freed much memory.)
boost::json::memory_resource& bigBlocks();
