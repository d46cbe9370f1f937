/*
 * Fills a list widget with items that hold a shared name list and an index instead of a text. An
 * item asks the list for its name each time its text is read, until a text is set on it.
 */
#include "listfill.h"

#include "namelist.h"

#include <QListWidget>
#include <cstdint>

namespace {

class NameListEntry final : public QListWidgetItem {
public:
    NameListEntry(std::shared_ptr<const NameList> names, std::uint32_t index)
        : QListWidgetItem(nullptr, UserType), names_(std::move(names)), index_(index) {}

    QVariant data(int role) const override {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && !textSet_)
            return names_->text(index_);
        return QListWidgetItem::data(role);
    }

    void setData(int role, const QVariant& value) override {
        // Both roles set the flag, because QListWidgetItem keeps display and edit text as one
        // value.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            textSet_ = true;
        QListWidgetItem::setData(role, value);
    }

    // The copy shares the names and keeps the index, the flag and any text set.
    QListWidgetItem* clone() const override { return new NameListEntry(*this); }

private:
    std::shared_ptr<const NameList> names_;
    std::uint32_t index_;
    bool textSet_ = false;
};

} // namespace

void putNames(QListWidget* list, const std::shared_ptr<const NameList>& names) {
    for (std::size_t i = 0; i < names->size(); ++i)
        list->addItem(new NameListEntry(names, static_cast<std::uint32_t>(i)));
}
