#pragma once

#include <boost/json/memory_resource.hpp>
#include <cstddef>

// Memory for the blocks as large as data.json: the parsed database and the
// bytes read. Each first touch of fresh memory costs a page fault, and at
// 100,000 files there are some ten thousand 4 KB pages: on Linux these blocks
// are therefore mapped as transparent huge pages, which fault 512 times more
// rarely. A freed block goes back to the system at once. Elsewhere the blocks
// come from the ordinary allocator.
boost::json::memory_resource& bigBlocks();

// Asks for huge pages in the memory of [address, address + size), which must
// not have been touched yet; where there are none to ask for, it does nothing.
void adviseHugePages(void* address, std::size_t size);
