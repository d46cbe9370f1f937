/*
 * Fills a hash table with the names once, at construction, then answers each look-up by walking
 * from the name's slot until the name or an empty slot turns up.
 */
#include "nameindex.h"

NameIndex::NameIndex(NameViews names)
    : names_(std::move(names)), first_(names_.size()), slots_(slotsFor(names_.size())) {
    enterAll();
}

NameIndex::NameIndex(const NameList& names)
    : list_(&names), first_(names.size()), slots_(slotsFor(names.size())) {
    enterAll();
}

void NameIndex::enterAll() {
    enterEach(
        slots_, size(), [&](std::size_t i) { return name(i); },
        [&](std::size_t i, std::size_t first) {
            // A repeated name takes no slot of its own: the names a, b, a get the first places 0,
            // 1, 0.
            first_[i] = static_cast<std::uint32_t>(first);
            return true;
        });
}

std::size_t NameIndex::find(std::string_view name) const {
    return findHashed(name, hashOf(name));
}

std::size_t NameIndex::findHashed(std::string_view name, std::uint32_t hash) const {
    for (std::size_t at = slotOf(hash, slots_.size());; at = next(at, slots_.size())) {
        const Slot& slot = slots_[at];
        if (slot.positionPlusOne == 0)
            return npos;
        if (slot.hash == hash && this->name(slot.positionPlusOne - 1) == name)
            return slot.positionPlusOne - 1;
    }
}
