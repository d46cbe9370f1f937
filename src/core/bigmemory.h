#pragma once

#include <boost/json/memory_resource.hpp>
#include <boost/json/storage_ptr.hpp>
#include <cstddef>

// Memory for the blocks as large as data.json: the parsed database and the
// bytes read. Each first touch of fresh memory costs a page fault, and at
// 100,000 files there are some ten thousand 4 KB pages: on Linux these blocks
// are therefore mapped as transparent huge pages, which fault 512 times more
// rarely. A freed block is kept for the next action, which then reuses it
// without faults; elsewhere the blocks come from the ordinary allocator.
boost::json::memory_resource& bigBlocks();

// The storage of one parsed database: a monotonic arena over bigBlocks() that
// starts with room for a file of `fileSize` bytes.
boost::json::storage_ptr databaseStorage(std::size_t fileSize);

// Asks for huge pages in the memory of [address, address + size), which must
// not have been touched yet; elsewhere than on Linux it does nothing.
void adviseHugePages(void* address, std::size_t size);

// A block of bigBlocks() for bytes, returned when it goes.
class BigBuffer {
public:
    explicit BigBuffer(std::size_t size)
        : data_(static_cast<char*>(bigBlocks().allocate(size))), size_(size) {}
    ~BigBuffer() { bigBlocks().deallocate(data_, size_); }
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_;
    std::size_t size_;
};
