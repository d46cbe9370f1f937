#include "tablefill.h"

#include <QSignalBlocker>
#include <QTableWidget>

QTableWidgetItem* centredItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

void putColumn(QTableWidget* table, const QStringList& texts, int column) {
    // One repaint for the whole fill instead of one per cell. The model's
    // notice of each new cell is held back too: a million of them cost a
    // good part of a folder's listing, and the view reads the cells when it
    // paints them, nothing before.
    const bool updates = table->updatesEnabled();
    table->setUpdatesEnabled(false);
    {
        const QSignalBlocker quiet(table->model());
        for (int row = 0; row < texts.size(); ++row)
            table->setItem(row, column, centredItem(texts[row]));
    }
    table->setUpdatesEnabled(updates);
    table->viewport()->update();
}

void fillColumn(QTableWidget* table, const QStringList& texts, int column) {
    table->setRowCount(texts.size());
    putColumn(table, texts, column);
}
