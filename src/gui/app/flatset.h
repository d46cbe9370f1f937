#pragma once

#include <QtGlobal>
#include <cstddef>
#include <vector>

// A set for the many names of a start that hands over a whole folder: one
// table of places, probed in turn, and no allocation per element, where a
// QSet makes and frees a node for each. Elements are hashed with qHash.
template <typename T> class FlatSet {
public:
    explicit FlatSet(int expected) {
        std::size_t size = 16;
        while (size < 2 * static_cast<std::size_t>(qMax(expected, 1)))
            size <<= 1;
        slots_.assign(size, kEmpty);
        elements_.reserve(static_cast<std::size_t>(qMax(expected, 0)));
    }

    // False when it is held already.
    bool insert(const T& element) {
        std::size_t& slot = find(element);
        if (slot != kEmpty)
            return false;
        if (2 * (elements_.size() + 1) > slots_.size()) {
            grow();
            return insert(element);
        }
        slot = elements_.size();
        elements_.push_back(element);
        return true;
    }

    bool contains(const T& element) const {
        return const_cast<FlatSet*>(this)->find(element) != kEmpty;
    }

private:
    static constexpr std::size_t kEmpty = ~std::size_t(0);

    // The slot that holds `element`, or the empty one where it would go.
    std::size_t& find(const T& element) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = qHash(element) & mask;; at = (at + 1) & mask)
            if (slots_[at] == kEmpty || elements_[slots_[at]] == element)
                return slots_[at];
    }

    void grow() {
        slots_.assign(slots_.size() * 2, kEmpty);
        for (std::size_t i = 0; i < elements_.size(); ++i)
            find(elements_[i]) = i;
    }

    std::vector<std::size_t> slots_;
    std::vector<T> elements_;
};
