#include "bigblocks.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Blocks kept for reuse, at most this much in all: a few actions' worth.
constexpr std::size_t kKeptAtMost = std::size_t(512) << 20;

std::size_t roundUp(std::size_t size) {
    return (size + kHugePage - 1) / kHugePage * kHugePage;
}

class HugePageBlocks final : public boost::json::memory_resource {
    struct Block {
        void* address;
        std::size_t size;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (alignment > kHugePage)
            throw std::bad_alloc();
        const std::size_t size = roundUp(bytes);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The smallest kept block that is large enough.
            auto best = kept_.end();
            for (auto it = kept_.begin(); it != kept_.end(); ++it)
                if (it->size >= size && (best == kept_.end() || it->size < best->size))
                    best = it;
            if (best != kept_.end()) {
                void* address = best->address;
                keptBytes_ -= best->size;
                sizes_.push_back({address, best->size});
                kept_.erase(best);
                return address;
            }
        }
        // Map one huge page more than needed, so that the block can start on
        // a huge-page boundary, and give the rest back.
        const std::size_t mapped = size + kHugePage;
        void* raw =
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        char* const start = static_cast<char*>(raw);
        char* const aligned = reinterpret_cast<char*>(
            (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) / kHugePage * kHugePage);
        if (aligned > start)
            munmap(start, static_cast<std::size_t>(aligned - start));
        const std::size_t tail = static_cast<std::size_t>(start + mapped - (aligned + size));
        if (tail > 0)
            munmap(aligned + size, tail);
        madvise(aligned, size, MADV_HUGEPAGE); // a hint: without it, plain pages serve
        std::lock_guard<std::mutex> lock(mutex_);
        sizes_.push_back({aligned, size});
        return aligned;
    }

    void do_deallocate(void* address, std::size_t, std::size_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t size = 0;
        for (auto it = sizes_.begin(); it != sizes_.end(); ++it)
            if (it->address == address) {
                size = it->size;
                sizes_.erase(it);
                break;
            }
        if (keptBytes_ + size <= kKeptAtMost) {
            kept_.push_back({address, size});
            keptBytes_ += size;
        } else {
            munmap(address, size);
        }
    }

    bool do_is_equal(const memory_resource& other) const noexcept override {
        return this == &other;
    }

    std::mutex mutex_;
    std::vector<Block> sizes_; // blocks in use, with their mapped sizes
    std::vector<Block> kept_;  // freed blocks, ready for reuse
    std::size_t keptBytes_ = 0;
};

} // namespace

void adviseHugePages(void* address, std::size_t size) {
    // Only whole huge pages inside the range can be given.
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t first = (begin + kHugePage - 1) / kHugePage * kHugePage;
    const std::uintptr_t last = (begin + size) / kHugePage * kHugePage;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

boost::json::memory_resource& bigBlocks() {
    static HugePageBlocks blocks;
    return blocks;
}
