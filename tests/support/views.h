#pragma once

#include <QModelIndex>
#include <QString>

class QAbstractItemView;

// The first cell, row by row, that shows `text`; invalid when none does.
QModelIndex cellWithText(const QAbstractItemView* view, const QString& text);

// A click, or a double-click, on a cell as a person gives it: the window shown
// and exposed, the cell scrolled into view, the pointer at its centre. False
// when that cannot be done, so that a test says so instead of clicking beside.
bool clickCell(QAbstractItemView* view, const QModelIndex& index);
bool doubleClickCell(QAbstractItemView* view, const QModelIndex& index);
