#include "nameindex.h"

#include <algorithm>

NameIndex::NameIndex(std::vector<std::string_view> names, Unentered) : names_(std::move(names)) {
    std::size_t slots = 16;
    while (slots < names_.size() * 2)
        slots *= 2;
    slots_.assign(slots, Slot{});
    mask_ = slots - 1;
}

NameIndex::NameIndex(std::vector<std::string_view> names)
    : NameIndex(std::move(names), Unentered{}) {
    first_.resize(names_.size());
    enterAll([&](std::size_t i, std::size_t first) {
        first_[i] = static_cast<std::uint32_t>(first);
        return true;
    });
}

bool NameIndex::allDistinct(std::vector<std::string_view> names) {
    NameIndex index(std::move(names), Unentered{});
    return index.enterAll([](std::size_t i, std::size_t first) { return first == i; });
}

// Enters every name in order, handing `entered(i, first)` where the name of
// position i stands first, until it returns false. The names are hashed a
// batch ahead, so that the memory of their slots loads at once.
template <typename Entered> bool NameIndex::enterAll(const Entered& entered) {
    constexpr std::size_t kAhead = 16;
    std::uint32_t hashes[kAhead];
    for (std::size_t start = 0; start < names_.size(); start += kAhead) {
        const std::size_t batch = std::min(kAhead, names_.size() - start);
        for (std::size_t k = 0; k < batch; ++k) {
            hashes[k] = hashOf(names_[start + k]);
            prefetch(&slots_[hashes[k] & mask_]);
        }
        for (std::size_t k = 0; k < batch; ++k)
            if (!entered(start + k, enter(start + k, hashes[k])))
                return false;
    }
    return true;
}

std::size_t NameIndex::enter(std::size_t i, std::uint32_t hash) {
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        Slot& slot = slots_[at];
        if (slot.positionPlusOne == 0) {
            slot = {hash, static_cast<std::uint32_t>(i + 1)};
            return i;
        }
        if (slot.hash == hash && names_[slot.positionPlusOne - 1] == names_[i])
            return slot.positionPlusOne - 1;
    }
}

std::size_t NameIndex::find(std::string_view name) const {
    return findHashed(name, hashOf(name));
}

std::size_t NameIndex::findHashed(std::string_view name, std::uint32_t hash) const {
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (slot.positionPlusOne == 0)
            return npos;
        if (slot.hash == hash && names_[slot.positionPlusOne - 1] == name)
            return slot.positionPlusOne - 1;
    }
}
