#pragma once

#include "namelist.h"

#include <QVariant>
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

// An item of a list or table view (Item: QListWidgetItem or
// QTableWidgetItem) that shows one name of a SharedNames, making its text
// only when the view asks for it. It is an item like any other to whoever
// reads it; a text set on it replaces the name.
template <class Item> class SharedNameItem : public Item {
public:
    template <class... ItemArguments>
    SharedNameItem(boost::intrusive_ptr<const SharedNames> names, std::uint32_t index,
                   ItemArguments... itemArguments)
        : Item(itemArguments...), place_(index), names_(std::move(names)) {}

    QVariant data(int role) const override {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && !place_.textSet())
            return names_->list->text(place_.index());
        return Item::data(role);
    }

    void setData(int role, const QVariant& value) override {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            place_.setText();
        Item::setData(role, value);
    }

private:
    NamePlace place_; // first: see NamePlace
    boost::intrusive_ptr<const SharedNames> names_;
};
