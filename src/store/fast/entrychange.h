#pragma once

#include "database.h"

#include <QString>
#include <QStringList>
#include <functional>

// One change of the entries of some files in `file`, with the result of
// changeDataFile to the byte, under data.json's lock (taken here unless
// `locked`).
//
// `change` is given a database that may hold only `mark_all` and the named
// files' entries of `file`, in stored order (a name without one has none);
// it may change those entries, add entries for named files last, and read
// `mark_all`. When data.json is exactly in the written form, only those
// entries are then made again in its text, the rest kept as it stands: a
// change of one file costs about what reading and writing the bytes costs.
// Otherwise, or when `change` throws or did more than that, the whole
// database is read and `change` runs on it (again).
//
// With DerivedLists::Extended, a change that is written also brings
// `file_all` and `mark` up to date for the named files, in the same write:
// changeWithDerivedLists on the whole database, and in the text what that
// adds to them.
enum class DerivedLists { Left, Extended };
void changeFileEntries(const QString& dataPath, const QStringList& fileNames,
                       const std::function<bool(Database&)>& change, bool locked = false,
                       DerivedLists derived = DerivedLists::Left);
