#pragma once

#include "namelist.h"
#include "storetypes.h"

#include <QString>
#include <functional>
#include <memory>

// The names in a folder (files, folders, links; not "." and ".."), as the
// system lists them; none when it cannot be read.
std::shared_ptr<NameList> listFolderEntries(const QString& folder);

// A folder's entries split as splitFolder does, with the names of `file`
// read from data.json at `dataPath` alone (no database built). Failures are
// thrown as StoreError.
FolderSplit splitFolderFromFile(const QString& dataPath, NameList entries);
// The entries of `folder` split so; the names of `file` are read while the
// folder is listed. `listed` learns how many entries there are before the
// split, and may throw StoreError.
FolderSplit listFolder(const QString& dataPath, const QString& folder,
                       const std::function<void(int entryCount)>& listed);
