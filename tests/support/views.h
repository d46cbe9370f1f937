#pragma once

// Lists and tables in tests: what they show, and clicks on their cells.

#include <QModelIndex>
#include <QStringList>

class QAbstractItemView;

// A cell that holds nothing, as texts() shows it.
extern const QString kNoItem;

enum class Gaps { Shown, Skipped };

// What `column` of a list or table shows, row by row, read from its model. A
// cell that holds nothing reads as kNoItem, so that a gap shows; with
// Gaps::Skipped it is left out, for columns that are filled only in part.
QStringList texts(const QAbstractItemView* view, int column = 0, Gaps gaps = Gaps::Shown);

// The texts of the rows a person sees in `column`: those no filter has
// hidden (a list's or a table's), empty cells left out.
QStringList shownTexts(const QAbstractItemView* view, int column = 0);

// The first cell, row by row, that shows `text`; invalid when none does.
QModelIndex cellWithText(const QAbstractItemView* view, const QString& text);

// Turns the mouse wheel over the view until `index` is in sight (the view
// scrolled as a person scrolls it, its focus and current row left as the
// wheel leaves them); false when the cell cannot be brought into sight.
bool wheelIntoSight(QAbstractItemView* view, const QModelIndex& index);

// A click, or a double-click, on a cell as a person gives it: the window shown
// and exposed, the cell scrolled into view by the wheel, the pointer at its
// centre. False
// when that cannot be done, so that a test says so instead of clicking beside.
bool clickCell(QAbstractItemView* view, const QModelIndex& index);
bool doubleClickCell(QAbstractItemView* view, const QModelIndex& index);

// Gives `view` the keyboard focus as Tab does, in its window shown and
// active; a view with no current cell then takes the first. False when the
// focus cannot be given.
bool focusView(QAbstractItemView* view);
// Makes `window` the active one, as a person does by clicking it, and waits
// until the answers to earlier shows and hides have all come in: a late one
// would take the activation away again in the middle of the test.
bool activateSettled(QWidget* window);
// A key pressed as a person presses it, into the window in front: brought
// there again first when a late answer of the system took it away.
bool pressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
