#pragma once

#include <QString>
#include <QStringList>

// Where tagged files were seen. data.json knows a file by its bare name only;
// places.json beside it maps a name to the folders where a tagged entry of
// that name was seen, newest first, at most kFoldersPerName of them. It has
// data.json's one-line text form and is written through the same atomic
// writer under data.json's lock. It is a help, never a requirement: a missing
// or unusable places.json stops nothing; an unusable one is moved aside and
// the record starts again from what is seen next.
constexpr int kFoldersPerName = 8;

QString placesPathFor(const QString& dataPath);

// Records that the entries `names` were seen, tagged, in `folder`. Holds the
// data file's lock unless the caller does (`locked`). Failures are swallowed:
// recording never stops the action that sees the files.
void recordPlaces(const QString& dataPath, const QStringList& names, const QString& folder,
                  bool locked = false);

// The folders where `name` was seen and still exists, newest first; folders
// where it is gone are dropped from the record.
QStringList knownFolders(const QString& dataPath, const QString& name);

// The full paths of `name` in its known folders, as they exist now.
QStringList knownPaths(const QString& dataPath, const QString& name);
