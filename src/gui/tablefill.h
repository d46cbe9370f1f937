#pragma once

#include <QStringList>

class QTableWidget;
class QTableWidgetItem;

// A read-only cell holding one text, centred.
QTableWidgetItem* centredItem(const QString& text);

// Sets the row count to the number of texts (rows beyond it are dropped) and
// puts one centred item per text into `column`, from row 0.
void fillColumn(QTableWidget* table, const QStringList& texts, int column = 0);

// Puts one centred item per text into `column` from row 0, leaving the row
// count as it is (the caller has made room).
void putColumn(QTableWidget* table, const QStringList& texts, int column);
