#include "listfill.h"

#include "namelist.h"
#include "sharednames.h"

#include <QListWidget>
#include <cstdint>

namespace {

class NameListEntry final : public SharedNameItem<QListWidgetItem> {
public:
    NameListEntry(boost::intrusive_ptr<const SharedNames> names, std::uint32_t index)
        : SharedNameItem(std::move(names), index, nullptr, UserType) {}
    QListWidgetItem* clone() const override { return new NameListEntry(*this); }
};

} // namespace

void putNames(QListWidget* list, const std::shared_ptr<const NameList>& names) {
    const boost::intrusive_ptr<const SharedNames> shared(new SharedNames(names));
    for (std::size_t i = 0; i < names->size(); ++i)
        list->addItem(new NameListEntry(shared, static_cast<std::uint32_t>(i)));
}

void putNames(QListWidget* list, const std::shared_ptr<const NameList>& names,
              const std::vector<std::uint32_t>& which) {
    const boost::intrusive_ptr<const SharedNames> shared(new SharedNames(names));
    for (const std::uint32_t i : which)
        list->addItem(new NameListEntry(shared, i));
}
