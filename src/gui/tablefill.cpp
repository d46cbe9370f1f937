#include "tablefill.h"

#include <QTableWidget>

QTableWidgetItem* centredItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

void putColumn(QTableWidget* table, const QStringList& texts, int column) {
    // One repaint for the whole fill instead of one per cell.
    const bool updates = table->updatesEnabled();
    table->setUpdatesEnabled(false);
    for (int row = 0; row < texts.size(); ++row)
        table->setItem(row, column, centredItem(texts[row]));
    table->setUpdatesEnabled(updates);
}

void fillColumn(QTableWidget* table, const QStringList& texts, int column) {
    table->setRowCount(texts.size());
    putColumn(table, texts, column);
}
