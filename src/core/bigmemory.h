#pragma once

#include "bigblocks.h"

#include <boost/json/storage_ptr.hpp>
#include <cstddef>

// The storage of one parsed database: a monotonic arena over bigBlocks() that
// starts with room for a file of `fileSize` bytes.
boost::json::storage_ptr databaseStorage(std::size_t fileSize);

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
