#pragma once

#include "namelist.h"

#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <boost/smart_ptr/intrusive_ref_counter.hpp>
#include <cstdint>
#include <memory>

// A list of names shown by many items of one view, counted where it is: each
// item then holds one pointer to it rather than a shared_ptr. Items live on
// the window's thread only.
struct SharedNames : boost::intrusive_ref_counter<SharedNames, boost::thread_unsafe_counter> {
    explicit SharedNames(std::shared_ptr<const NameList> names) : list(std::move(names)) {}
    const std::shared_ptr<const NameList> list;
};

// An item's place in a SharedNames, and whether a text set on the item has
// replaced its name, in 32 bits. As the first member of a class derived from
// QTableWidgetItem or QListWidgetItem it fills the four bytes their last
// member leaves, and such an item takes 56 bytes instead of 72: at a million
// items, 16 MB.
class NamePlace {
public:
    explicit NamePlace(std::uint32_t index) : bits_(index & ~kTextSet) {}
    std::uint32_t index() const { return bits_ & ~kTextSet; }
    bool textSet() const { return (bits_ & kTextSet) != 0; }
    void setText() { bits_ |= kTextSet; }

private:
    static constexpr std::uint32_t kTextSet = std::uint32_t(1) << 31;
    std::uint32_t bits_;
};
