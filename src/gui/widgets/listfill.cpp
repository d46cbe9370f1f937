#include "listfill.h"

#include "namelist.h"
#include "sharednames.h"

#include <QListWidget>
#include <cstdint>

namespace {

// One name of a shared list, as an item of a list view; a text set on it
// replaces the name.
class NameListEntry final : public QListWidgetItem {
public:
    NameListEntry(boost::intrusive_ptr<const SharedNames> names, std::uint32_t index)
        : QListWidgetItem(nullptr, UserType), place_(index), names_(std::move(names)) {}

    QVariant data(int role) const override {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && !place_.textSet())
            return names_->list->text(place_.index());
        return QListWidgetItem::data(role);
    }

    void setData(int role, const QVariant& value) override {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            place_.setText();
        QListWidgetItem::setData(role, value);
    }

    QListWidgetItem* clone() const override { return new NameListEntry(*this); }

private:
    NamePlace place_; // first: see NamePlace
    boost::intrusive_ptr<const SharedNames> names_;
};

} // namespace

void putNames(QListWidget* list, const std::shared_ptr<const NameList>& names) {
    const boost::intrusive_ptr<const SharedNames> shared(new SharedNames(names));
    for (std::size_t i = 0; i < names->size(); ++i)
        list->addItem(new NameListEntry(shared, static_cast<std::uint32_t>(i)));
}
