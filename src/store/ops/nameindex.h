#pragma once

#include "bits.h"
#include "namelist.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// Finds names among many by their bytes: one flat table of hashes and
// positions, so that a look-up among a million names touches one slot and
// the name it finds. The names stay where they are and must outlive it; its
// tables are big arrays, which go back to the system with it.
class NameIndex {
public:
    // Names[i] is found as position i; a repeated name as its first place.
    explicit NameIndex(NameViews names);
    // The same for the names of a list, read where the list keeps them: four
    // bytes a name to find one, not the sixteen of a view, which at a
    // million names is what the memory's look-up tables still hold.
    explicit NameIndex(const NameList& names);

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The first position holding `name`, or npos.
    std::size_t find(std::string_view name) const;
    // The first position holding the same name as position `i`.
    std::size_t first(std::size_t i) const { return first_[i]; }
    std::size_t size() const { return first_.size(); }
    std::string_view name(std::size_t i) const { return list_ ? list_->at(i) : names_[i]; }
    // Whether `name` stands at position `i` first: a guess checked without a
    // look-up, which is cheap when guesses go forward through the names.
    bool firstAt(std::size_t i, std::string_view name) const {
        return i < size() && first_[i] == i && this->name(i) == name;
    }
    // Asks for what firstAt(i, ...) will read, in two steps, some guesses
    // ahead: where the name is, then its bytes.
    void prefetchPlace(std::size_t i) const {
        prefetchWhere(i);
        prefetch(&first_[i]);
    }
    void prefetchBytes(std::size_t i) const { prefetch(name(i).data()); }

    // find() for each of `count` names given by `nameAt(k)`, handed to
    // `found(k, position)` in order. At a million names each look-up waits
    // on memory three times over: for its slot, for where the name it finds
    // stands, and for that name's bytes. A batch asks for each of these for
    // all its names before it waits on the next, so that they load at once.
    template <typename NameAt, typename Found>
    void findEach(std::size_t count, const NameAt& nameAt, const Found& found) const {
        constexpr std::size_t kAhead = 16;
        std::uint32_t hashes[kAhead];
        std::uint32_t candidates[kAhead]; // the first slot's position plus one
        for (std::size_t start = 0; start < count; start += kAhead) {
            const std::size_t batch = count - start < kAhead ? count - start : kAhead;
            for (std::size_t k = 0; k < batch; ++k) {
                hashes[k] = hashOf(nameAt(start + k));
                prefetch(&slots_[slotOf(hashes[k], slots_.size())]);
            }
            for (std::size_t k = 0; k < batch; ++k) {
                candidates[k] = candidateFor(hashes[k]);
                if (candidates[k] != 0)
                    prefetchWhere(candidates[k] - 1);
            }
            for (std::size_t k = 0; k < batch; ++k)
                if (candidates[k] != 0)
                    prefetchBytes(candidates[k] - 1);
            for (std::size_t k = 0; k < batch; ++k)
                found(start + k, findHashed(nameAt(start + k), hashes[k]));
        }
    }

    // A multiply-and-fold hash over eight bytes at a time, inline: names are
    // short, and a call per name was a good part of a look-up.
    static std::uint32_t hashOf(std::string_view name) {
        constexpr std::uint64_t kMul = 0x9e3779b97f4a7c15ULL;
        std::uint64_t hash = name.size() * kMul;
        const char* at = name.data();
        std::size_t left = name.size();
        for (; left >= 8; at += 8, left -= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            hash = (hash ^ word) * kMul;
            hash ^= hash >> 29;
        }
        if (left > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, at, left);
            hash = (hash ^ word) * kMul;
        }
        hash ^= hash >> 32;
        hash *= 0xff51afd7ed558ccdULL;
        return static_cast<std::uint32_t>(hash >> 32);
    }

    // Whether every one of `count` names given by `nameAt(i)` differs from
    // the others, without keeping an index or gathering the names.
    template <typename NameAt> static bool allDistinct(std::size_t count, const NameAt& nameAt) {
        std::vector<std::uint32_t> hashes(count);
        for (std::size_t i = 0; i < count; ++i)
            hashes[i] = hashOf(nameAt(i));
        return allDistinctHashed(hashes, nameAt);
    }

    // The same, given each name's hashOf(). The names are sorted into groups
    // by the top bits of their hashes, and each group is checked with a
    // table of its own: one table for a million names would miss the cache,
    // and the memory's look-up tables, at every name, while a group's table
    // stays in the cache. A name is read only when its hash is another's.
    template <typename NameAt>
    static bool allDistinctHashed(const std::vector<std::uint32_t>& hashes, const NameAt& nameAt) {
        const std::size_t count = hashes.size();
        unsigned groupBits = 1;
        while ((count >> groupBits) > kGroupSize)
            ++groupBits;
        const unsigned shift = 32 - groupBits;
        std::vector<std::uint32_t> groupEnds(std::size_t(1) << groupBits);
        for (const std::uint32_t hash : hashes)
            ++groupEnds[hash >> shift];
        std::uint32_t end = 0;
        for (std::uint32_t& groupEnd : groupEnds)
            groupEnd = end += groupEnd;
        // Each name to its group, from the group's end backwards: the ends
        // become the beginnings.
        std::vector<Slot> grouped(count);
        for (std::size_t i = count; i-- > 0;)
            grouped[--groupEnds[hashes[i] >> shift]] = {hashes[i],
                                                        static_cast<std::uint32_t>(i + 1)};

        std::vector<Slot> slots;
        for (std::size_t group = 0; group < groupEnds.size(); ++group) {
            const std::size_t begin = groupEnds[group];
            const std::size_t groupEnd =
                group + 1 < groupEnds.size() ? groupEnds[group + 1] : count;
            const std::size_t size = slotCountFor(groupEnd - begin);
            slots.assign(size, Slot{});
            for (std::size_t k = begin; k < groupEnd; ++k) {
                const Slot entering = grouped[k];
                // The top bits are the group's own: the rest place the name.
                const std::uint32_t spread = entering.hash << groupBits;
                for (std::size_t at = slotOf(spread, size);; at = next(at, size)) {
                    Slot& slot = slots[at];
                    if (slot.positionPlusOne == 0) {
                        slot = entering;
                        break;
                    }
                    if (slot.hash == entering.hash &&
                        nameAt(slot.positionPlusOne - 1) == nameAt(entering.positionPlusOne - 1))
                        return false;
                }
            }
        }
        return true;
    }

private:
    // About how many names allDistinctHashed checks with one table.
    static constexpr std::size_t kGroupSize = 4096;

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t positionPlusOne = 0; // 0: empty
    };

    // How many slots `count` names take: at most two thirds full, as a
    // fuller table costs longer searches and an emptier one memory.
    static std::size_t slotCountFor(std::size_t count) {
        return std::max<std::size_t>(16, count + count / 2 + 1);
    }
    static BigArray<Slot> slotsFor(std::size_t count) {
        return BigArray<Slot>(slotCountFor(count));
    }
    // Where a search for `hash` starts among `size` slots: the hash scaled
    // to the table, which need not be a power of two.
    static std::size_t slotOf(std::uint32_t hash, std::size_t size) {
        return static_cast<std::size_t>((std::uint64_t(hash) * size) >> 32);
    }
    static std::size_t next(std::size_t at, std::size_t size) {
        return at + 1 == size ? 0 : at + 1;
    }

    // Enters `count` names given by `nameAt(i)` into `slots` in order,
    // handing `entered(i, first)` where the name of position i stands first,
    // until it returns false. The names are hashed a batch ahead, so that the
    // memory of their slots loads at once.
    template <typename NameAt, typename Entered>
    static bool enterEach(BigArray<Slot>& slots, std::size_t count, const NameAt& nameAt,
                          const Entered& entered) {
        constexpr std::size_t kAhead = 16;
        const std::size_t size = slots.size();
        std::uint32_t hashes[kAhead];
        for (std::size_t start = 0; start < count; start += kAhead) {
            const std::size_t batch = count - start < kAhead ? count - start : kAhead;
            for (std::size_t k = 0; k < batch; ++k) {
                hashes[k] = hashOf(nameAt(start + k));
                prefetch(&slots[slotOf(hashes[k], size)]);
            }
            for (std::size_t k = 0; k < batch; ++k) {
                const std::size_t i = start + k;
                std::size_t first = i;
                for (std::size_t at = slotOf(hashes[k], size);; at = next(at, size)) {
                    Slot& slot = slots[at];
                    if (slot.positionPlusOne == 0) {
                        slot = {hashes[k], static_cast<std::uint32_t>(i + 1)};
                        break;
                    }
                    if (slot.hash == hashes[k] && nameAt(slot.positionPlusOne - 1) == nameAt(i)) {
                        first = slot.positionPlusOne - 1;
                        break;
                    }
                }
                if (!entered(i, first))
                    return false;
            }
        }
        return true;
    }

    // Asks for where the name of position `i` stands.
    void prefetchWhere(std::size_t i) const {
        if (list_)
            prefetch(&list_->ends[i]);
        else
            prefetch(&names_[i]);
    }
    void enterAll();
    std::size_t findHashed(std::string_view name, std::uint32_t hash) const;
    // The position plus one of the first slot with `hash`, or 0: most often
    // the name findHashed() will compare.
    std::uint32_t candidateFor(std::uint32_t hash) const {
        for (std::size_t at = slotOf(hash, slots_.size());; at = next(at, slots_.size())) {
            const Slot& slot = slots_[at];
            if (slot.positionPlusOne == 0 || slot.hash == hash)
                return slot.positionPlusOne;
        }
    }

    NameViews names_; // empty when the names are a list's
    const NameList* list_ = nullptr;
    BigArray<std::uint32_t> first_; // positions fit in 32 bits, as in the slots
    BigArray<Slot> slots_;
};
