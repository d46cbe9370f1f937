#pragma once

#include "knownplaces.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <string_view>
#include <vector>

// Where tagged files were seen. data.json knows a file by its bare name only;
// places.json beside it maps a name to the folders where a tagged entry of
// that name was seen, newest first, at most kFoldersPerName of them. It has
// data.json's one-line text form and is written through the same atomic
// writer under data.json's lock. It is a help, never a requirement: a missing
// or unusable places.json stops nothing; an unusable one is moved aside and
// the record starts again from what is seen next. A record that cannot be
// kept is told (StoreError), never dropped silently.
constexpr int kFoldersPerName = 8;

QString placesPathFor(const QString& dataPath);

// Records that the entries `names` were seen, tagged, in `folder`. Holds the
// data file's lock unless the caller does (`locked`), waiting for it as a
// change does. Throws StoreError when the record cannot be kept (the lock
// held too long, a write that fails, places.json a link to nothing); the
// action that saw the files stands all the same.
void recordPlaces(const QString& dataPath, const QStringList& names, const QString& folder,
                  bool locked = false);
// The same for names as UTF-8, as a folder listing holds them.
void recordPlacesUtf8(const QString& dataPath, NameViews names, const QString& folder,
                      bool locked = false);

// The folders where each of `names` was seen and still exists, newest first,
// from one read of the record; folders where a name is gone are dropped from
// the record.
QList<QStringList> knownFoldersOf(const QString& dataPath, const QStringList& names);
QStringList knownFolders(const QString& dataPath, const QString& name);
// The same for every name of the record at once, names known nowhere left
// out: what a window looks up once, off its own thread, for its tooltips.
std::shared_ptr<const KnownPlaces> allKnownPlaces(const QString& dataPath);

// The full paths of `names` in their known folders, as they exist now, in
// the order of the names.
QStringList knownPaths(const QString& dataPath, const QStringList& names);
