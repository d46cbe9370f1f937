#pragma once

#include "namelist.h"
#include "storetypes.h"

#include <QString>
#include <memory>

// The names in a folder (files, folders, links; not "." and ".."), as the
// system lists them; none when it cannot be read.
std::shared_ptr<NameList> listFolderEntries(const QString& folder);

// A folder's entries split as splitFolder does, with `file` alone read from
// data.json at `dataPath`. Failures are thrown as StoreError.
FolderSplit splitFolderFromFile(const QString& dataPath, NameList entries);
