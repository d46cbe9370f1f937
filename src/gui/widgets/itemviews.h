#pragma once

#include <QSize>
#include <QString>
#include <Qt>
#include <functional>

class QAbstractItemView;
class QWidget;
class QListView;
class QModelIndex;
class QPushButton;

// How the lists and tables behave for a person at the keyboard and mouse:
// - Return or Enter on the current row does what `act` does, the view's click
//   or double-click; the key goes no further, so it presses no button;
// - Tab leaves the view instead of walking through its cells;
// - when the keyboard gives the view the focus with no current row, the
//   first row in sight, at its first cell with a text, becomes current, without
//   being chosen and without scrolling; focus from a click leaves that to the
//   click;
// - a text that does not fit its cell shows in full as a tooltip.
// `act` may be empty for a view that only shows. `moreToolTip` may add lines
// of its own to a cell's tooltip (shown whenever it gives any).
void setUpItemView(QAbstractItemView* view, std::function<void(const QModelIndex&)> act = {},
                   std::function<QString(const QModelIndex&)> moreToolTip = {});

// A list whose rows are as wide as the list and no wider: a text too long
// for it is elided (`elide`), and with setUpItemView its tooltip shows it
// whole, as in the tables.
void fitRowsToWidth(QListView* list, Qt::TextElideMode elide = Qt::ElideRight);

// A row's size hint no wider than the list (see fitRowsToWidth).
QSize fitToListWidth(QSize hint, const QListView* list);

// Return on a focused button presses it, in a dialog or a main window;
// elsewhere in the window Return presses `defaultButton`, or none.
void returnPressesFocusedButton(QWidget* window, QPushButton* defaultButton = nullptr);
