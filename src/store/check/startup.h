#pragma once

#include "database.h"
#include "memberreader.h"
#include "storetypes.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Reads the database with only the named top-level members built (see
// readMembers), or nothing when the file is missing. Other failures are
// thrown as StoreError.
std::optional<Database> readMembersIfPresent(const QString& jsonPath, MemberNames members);

// Reads the database; only a missing file is first created as the empty
// database. A file that exists but cannot be used is never replaced: its
// failure is thrown as StoreError.
Database readOrCreateDatabase(const QString& jsonPath, MemberNames members);

// Reads data.json once, whole; writes the empty database when it is
// missing. Throws StoreError when it exists but cannot be read or parsed, is
// not an object with the four members of their types (BadShape), or cannot
// be created.
DataFileState checkDataFile(const QString& jsonPath);

// Throws StoreError (BadShape), naming `jsonPath` and what is wrong, unless
// `shape` is an object with the four members of their types.
void requireDatabaseShape(const QString& jsonPath, const Database& shape);

// Under the data file's lock: moves an unusable data.json aside, as
// moveDataFileAside does (the new path goes to `movedTo`), then writes the
// empty database in its place.
void replaceWithEmptyDatabase(const QString& jsonPath, const QDateTime& when, QString* movedTo);

// Moves an unusable data.json aside to "data-broken-YYYYMMDD-HHMMSS.json" in
// the same folder (with a number added if that name is taken) and returns the
// new path. Throws StoreError when the move fails; the file is then untouched.
QString moveDataFileAside(const QString& jsonPath, const QDateTime& when);
