#include "tablefill.h"

#include "namelist.h"
#include "sharednames.h"

#include <QSignalBlocker>
#include <QTableWidget>

namespace {

// A centred cell showing one name of a shared list.
class NameListItem final : public SharedNameItem<QTableWidgetItem> {
public:
    NameListItem(boost::intrusive_ptr<const SharedNames> names, std::uint32_t index)
        : SharedNameItem(std::move(names), index, UserType) {}

    // Centred without an alignment stored in each of a million cells.
    QVariant data(int role) const override {
        QVariant value = SharedNameItem::data(role);
        if (role == Qt::TextAlignmentRole && !value.isValid())
            return int(Qt::AlignCenter);
        return value;
    }

    QTableWidgetItem* clone() const override { return new NameListItem(*this); }
};

// Puts `count` items made by `itemAt(row)` into `column` from row 0.
void putItems(QTableWidget* table, int count, int column,
              const std::function<QTableWidgetItem*(int row)>& itemAt) {
    // One repaint for the whole fill instead of one per cell. The model's
    // notice of each new cell is held back too: a million of them cost a
    // good part of a folder's listing, and the view reads the cells when it
    // paints them, nothing before.
    const bool updates = table->updatesEnabled();
    table->setUpdatesEnabled(false);
    {
        const QSignalBlocker quiet(table->model());
        for (int row = 0; row < count; ++row)
            table->setItem(row, column, itemAt(row));
    }
    table->setUpdatesEnabled(updates);
    table->viewport()->update();
}

} // namespace

QTableWidgetItem* centredItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

void putColumn(QTableWidget* table, const QStringList& texts, int column) {
    putItems(table, texts.size(), column, [&](int row) { return centredItem(texts[row]); });
}

void putColumn(QTableWidget* table, const std::shared_ptr<const NameList>& names,
               const std::vector<std::uint32_t>& which, int column) {
    const boost::intrusive_ptr<const SharedNames> shared(new SharedNames(names));
    putItems(table, static_cast<int>(which.size()), column, [&](int row) {
        return new NameListItem(shared, which[static_cast<std::size_t>(row)]);
    });
}

void fillColumn(QTableWidget* table, const QStringList& texts, int column) {
    table->setRowCount(texts.size());
    putColumn(table, texts, column);
}
