/*
 * Finds a name's position through a hash table with linear probing; the slots hold hashes and
 * positions, the names stay in names_.
 */
#include "nameindex.h"

std::vector<NameIndex::Slot> NameIndex::slotsFor(std::size_t count) {
    // A power of two, so that mask_ can replace a division, and at least twice the count: 20 names
    // get 64 slots.
    std::size_t size = 16;
    while (size < count * 2)
        size *= 2;
    return std::vector<Slot>(size);
}

NameIndex::NameIndex(std::vector<std::string_view> names)
    : names_(std::move(names)), first_(names_.size()), slots_(slotsFor(names_.size())),
      mask_(slots_.size() - 1) {
    enterEach(
        slots_, names_.size(), [&](std::size_t i) { return names_[i]; },
        [&](std::size_t i, std::size_t first) {
            first_[i] = static_cast<std::uint32_t>(first);
            return true;
        });
}

std::size_t NameIndex::find(std::string_view name) const {
    return findHashed(name, hashOf(name));
}

std::size_t NameIndex::findHashed(std::string_view name, std::uint32_t hash) const {
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        // Position 0 is stored as 1, so 0 marks an empty slot, which ends the probe.
        if (slot.positionPlusOne == 0)
            return npos;
        if (slot.hash == hash && names_[slot.positionPlusOne - 1] == name)
            return slot.positionPlusOne - 1;
    }
}
