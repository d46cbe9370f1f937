#pragma once

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTableWidget;
class QTableWidgetItem;
struct NameList;

// A read-only cell holding one text, centred.
QTableWidgetItem* centredItem(const QString& text);

// Sets the row count to the number of texts (rows beyond it are dropped) and
// puts one centred item per text into `column`, from row 0.
void fillColumn(QTableWidget* table, const QStringList& texts, int column = 0);

// Puts one centred item per text into `column` from row 0, leaving the row
// count as it is (the caller has made room).
void putColumn(QTableWidget* table, const QStringList& texts, int column);

// The same for the names `which` of `names`, in that order. The cells share
// the list and make their text only when the view shows them, so that a
// million of them cost no million texts.
void putColumn(QTableWidget* table, const std::shared_ptr<const NameList>& names,
               const std::vector<std::uint32_t>& which, int column);
