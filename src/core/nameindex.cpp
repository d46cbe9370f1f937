#include "nameindex.h"

#include <algorithm>

NameIndex::NameIndex(std::vector<std::string_view> names) : names_(std::move(names)) {
    std::size_t slots = 16;
    while (slots < names_.size() * 2)
        slots *= 2;
    slots_.assign(slots, Slot{});
    mask_ = slots - 1;
    first_.resize(names_.size());
    // Hashed some names ahead, so that the memory of their slots loads at once.
    constexpr std::size_t kAhead = 16;
    std::uint32_t hashes[kAhead];
    for (std::size_t start = 0; start < names_.size(); start += kAhead) {
        const std::size_t batch = std::min(kAhead, names_.size() - start);
        for (std::size_t k = 0; k < batch; ++k) {
            hashes[k] = hashOf(names_[start + k]);
            prefetch(&slots_[hashes[k] & mask_]);
        }
        for (std::size_t k = 0; k < batch; ++k)
            first_[start + k] = enter(start + k, hashes[k]);
    }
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

bool NameIndex::allDistinct(const std::vector<std::string_view>& names) {
    std::size_t slots = 16;
    while (slots < names.size() * 2)
        slots *= 2;
    std::vector<Slot> table(slots);
    const std::size_t mask = slots - 1;
    constexpr std::size_t kAhead = 16;
    std::uint32_t hashes[kAhead];
    for (std::size_t start = 0; start < names.size(); start += kAhead) {
        const std::size_t batch = std::min(kAhead, names.size() - start);
        for (std::size_t k = 0; k < batch; ++k) {
            hashes[k] = hashOf(names[start + k]);
            prefetch(&table[hashes[k] & mask]);
        }
        for (std::size_t k = 0; k < batch; ++k) {
            const std::size_t i = start + k;
            for (std::size_t at = hashes[k] & mask;; at = (at + 1) & mask) {
                Slot& slot = table[at];
                if (slot.positionPlusOne == 0) {
                    slot = {hashes[k], static_cast<std::uint32_t>(i + 1)};
                    break;
                }
                if (slot.hash == hashes[k] && names[slot.positionPlusOne - 1] == names[i])
                    return false;
            }
        }
    }
    return true;
}
