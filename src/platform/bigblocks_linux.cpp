#include "bigblocks.h"

#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Blocks mapped each for itself and given back to the system when freed, so
// that an action's memory does not outlive it, whatever the allocator's
// thresholds have become.
class MappedBlocks final : public boost::json::memory_resource {
    static std::size_t mapped(std::size_t bytes) { return bytes > 0 ? bytes : 1; }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (alignment > static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
            throw std::bad_alloc();
        void* block = mmap(nullptr, mapped(bytes), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return block;
    }

    void do_deallocate(void* address, std::size_t bytes, std::size_t) override {
        munmap(address, mapped(bytes));
    }

    bool do_is_equal(const memory_resource& other) const noexcept override {
        return this == &other;
    }
};

} // namespace

boost::json::memory_resource& bigBlocks() {
    static MappedBlocks blocks;
    return blocks;
}
