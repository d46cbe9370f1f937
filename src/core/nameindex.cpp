#include "nameindex.h"

#include <functional>

NameIndex::NameIndex(std::vector<std::string_view> names) : names_(std::move(names)) {
    std::size_t slots = 16;
    while (slots < names_.size() * 2)
        slots *= 2;
    slots_.assign(slots, Slot{});
    mask_ = slots - 1;
    first_.resize(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::uint32_t hash = hashOf(names_[i]);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.positionPlusOne == 0) {
                slot = {hash, static_cast<std::uint32_t>(i + 1)};
                first_[i] = i;
                break;
            }
            if (slot.hash == hash && names_[slot.positionPlusOne - 1] == names_[i]) {
                first_[i] = slot.positionPlusOne - 1;
                break;
            }
        }
    }
}

std::uint32_t NameIndex::hashOf(std::string_view name) {
    const std::uint64_t hash = std::hash<std::string_view>()(name);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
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
