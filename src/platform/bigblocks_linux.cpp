#include "bigblocks.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t roundUp(std::size_t size) {
    return (size + kHugePage - 1) / kHugePage * kHugePage;
}

// Blocks mapped on huge-page boundaries and given back to the system when
// freed, so that an action's memory does not outlive it.
class HugePageBlocks final : public boost::json::memory_resource {
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (alignment > kHugePage)
            throw std::bad_alloc();
        const std::size_t size = roundUp(bytes);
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
        // A hint: without it, plain pages serve. Only the whole huge pages of
        // what was asked for: the last one, partly used, would otherwise be
        // resident whole, up to 2 MB more than the block holds.
        const std::size_t whole = bytes / kHugePage * kHugePage;
        if (whole > 0)
            madvise(aligned, whole, MADV_HUGEPAGE);
        return aligned;
    }

    void do_deallocate(void* address, std::size_t bytes, std::size_t) override {
        munmap(address, roundUp(bytes));
    }

    bool do_is_equal(const memory_resource& other) const noexcept override {
        return this == &other;
    }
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
