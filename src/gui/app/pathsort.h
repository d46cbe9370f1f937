#pragma once

#include "editedfile.h"

#include <QList>
#include <QStringList>

class QWidget;

// Paths handed to the program to tag (from command lines, or dropped on a
// window), sorted into the files to edit and the paths refused.
struct SortedPaths {
    QList<EditedFile> files;
    QStringList refused; // one line each: the path and why
};

// `paths` are absolute; a path that is not there, or names no entry (a
// root), is refused. Linear in the number of paths: a folder that many of
// them lie in is listed once.
SortedPaths sortPaths(const QStringList& paths);

// How many refused paths a notice names; the rest are in its details.
constexpr int kRefusalsNamed = 10;

// Tells `refused` in one notice over `parent`; nothing when there are none.
void tellRefusedPaths(QWidget* parent, const QStringList& refused);
