#pragma once

#include <QHash>
#include <QString>
#include <Qt>

class QAbstractItemView;
class QListWidget;
class QTableWidget;

// How many files carry a tag, shown at the right end of its row in a
// smaller, paler figure; the row's text stays the tag's name.
constexpr int kFileCountRole = Qt::UserRole + 20;

// Makes `view` draw the counts its rows hold.
void showFileCounts(QAbstractItemView* view);

// Gives each row of `column` (of the list) the count of the tag it shows;
// a tag no file carries counts 0.
void setFileCounts(QTableWidget* table, const QHash<QString, int>& counts, int column = 0);
void setFileCounts(QListWidget* list, const QHash<QString, int>& counts);
