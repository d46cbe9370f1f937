#include "naturalorder.h"

#include "bigblocks.h"
#include "namelist.h"
#include "onthreads.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

unsigned char folded(char c) {
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Negative, zero or positive, as `a` sorts before, with or after `b`,
// bytes not considered.
int naturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // The numbers' values: fewer significant digits is smaller.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            for (; i < endA; ++i, ++j)
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            continue;
        }
        const unsigned char x = folded(a[i]);
        const unsigned char y = folded(b[j]);
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

bool naturallyBefore(std::string_view a, std::string_view b) {
    const int order = naturalCompare(a, b);
    return order != 0 ? order < 0 : a < b;
}

void sortNaturally(std::vector<std::uint32_t>& entries, const NameList& names,
                   std::size_t perThread) {
    // Where each name begins beside its place: a comparison then finds the
    // names without looking up where they begin first, in eight bytes an
    // entry, as a million of them are held twice while the runs merge.
    struct Entry {
        std::uint32_t begin;
        std::uint32_t place;
    };
    const std::size_t count = entries.size();
    if (count < 2)
        return;
    // Two blocks of their own, given back to the system at the end: the
    // threads' merges leave nothing behind in the allocator.
    const std::size_t bytes = count * sizeof(Entry);
    const auto block = [&] {
        return std::unique_ptr<Entry, std::function<void(Entry*)>>(
            static_cast<Entry*>(bigBlocks().allocate(bytes, alignof(Entry))),
            [bytes](Entry* at) { bigBlocks().deallocate(at, bytes, alignof(Entry)); });
    };
    const auto first = block();
    const auto second = block();
    Entry* from = first.get();
    Entry* to = second.get();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t place = entries[i];
        from[i] = {place == 0 ? 0 : names.ends[place - 1], place};
    }
    const char* const text = names.bytes.data();
    const std::uint32_t* const ends = names.ends.data();
    const auto before = [&](const Entry& a, const Entry& b) {
        return naturallyBefore(std::string_view(text + a.begin, ends[a.place] - a.begin),
                               std::string_view(text + b.begin, ends[b.place] - b.begin));
    };

    const unsigned runs = threadsFor(count, std::max<std::size_t>(perThread, 1), 8);
    std::vector<std::size_t> bounds(runs + 1);
    for (std::size_t run = 0; run <= runs; ++run)
        bounds[run] = count * run / runs;
    // Each run sorted on a thread of its own, then neighbouring runs merged
    // into the other block, pairs at a time, until one run is left.
    onThreads(runs, runs, [&](std::size_t run) {
        std::sort(from + bounds[run], from + bounds[run + 1], before);
    });
    for (std::size_t width = 1; width < runs; width *= 2) {
        const std::size_t pairs = (runs + 2 * width - 1) / (2 * width);
        onThreads(pairs, unsigned(pairs), [&](std::size_t pair) {
            const std::size_t left = pair * 2 * width;
            const std::size_t middle = std::min<std::size_t>(left + width, runs);
            const std::size_t right = std::min<std::size_t>(left + 2 * width, runs);
            std::merge(from + bounds[left], from + bounds[middle], from + bounds[middle],
                       from + bounds[right], to + bounds[left], before);
        });
        std::swap(from, to);
    }
    for (std::size_t i = 0; i < count; ++i)
        entries[i] = from[i].place;
}
