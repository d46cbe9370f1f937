#pragma once

#include <QString>
#include <QStringList>

// The names of everything in `folder` (files, folders, links, hidden or not,
// but not "." and ".."), in the order the system lists them; empty when the
// folder cannot be read.
QStringList folderEntryNames(const QString& folder);
