#include "listfill.h"

#include "namelist.h"
#include "sharednames.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <cstdint>

namespace {

class NameListEntry final : public SharedNameItem<QListWidgetItem> {
public:
    NameListEntry(boost::intrusive_ptr<const SharedNames> names, std::uint32_t index)
        : SharedNameItem(std::move(names), index, nullptr, UserType) {}
    QListWidgetItem* clone() const override { return new NameListEntry(*this); }
};

// Adds the rows that `add` makes. Into an empty list, the model's notices
// are held back and the view takes them as one reset, as after clear(): a
// notice for each of a million rows costs more than the rows themselves.
template <class Add> void addRows(QListWidget* list, const Add& add) {
    if (list->count() > 0) {
        add();
        return;
    }
    {
        const QSignalBlocker quiet(list->model());
        add();
    }
    list->reset();
}

} // namespace

void putNames(QListWidget* list, const std::shared_ptr<const NameList>& names) {
    const boost::intrusive_ptr<const SharedNames> shared(new SharedNames(names));
    addRows(list, [&] {
        for (std::size_t i = 0; i < names->size(); ++i)
            list->addItem(new NameListEntry(shared, static_cast<std::uint32_t>(i)));
    });
}

void putNames(QListWidget* list, const std::shared_ptr<const NameList>& names,
              const std::vector<std::uint32_t>& which) {
    const boost::intrusive_ptr<const SharedNames> shared(new SharedNames(names));
    addRows(list, [&] {
        for (const std::uint32_t i : which)
            list->addItem(new NameListEntry(shared, i));
    });
}
