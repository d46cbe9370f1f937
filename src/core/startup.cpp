/*
 * Reads the data file at startup, creates it when it is missing, and replaces it on request. Only
 * a missing file counts as absent; other read errors reach the caller. Both paths that write an
 * empty database hold the data file's lock.
 */
#include "startup.h"

#include "datafilelock.h"
#include "jsondata.h"
#include "jsontext.h"
#include "storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

std::optional<Database> readDatabaseIfPresent(const QString& jsonPath) {
    try {
        return JsonData::read_file(jsonPath);
    } catch (const StoreError& error) {
        if (error.kind() != StoreError::Kind::Missing)
            throw;
    }
    return std::nullopt;
}

namespace {

// Writes the empty database unless another program created the file first.
void createIfStillMissing(const QString& jsonPath) {
    // The file is looked for again under the lock, since another program may have written it after
    // the failed read.
    DataFileLock lock(jsonPath);
    if (!QFileInfo::exists(jsonPath))
        JsonData::write_file(jsonPath, kEmptyDatabaseText);
}

} // namespace

Database readOrCreateDatabase(const QString& jsonPath) {
    if (auto database = readDatabaseIfPresent(jsonPath))
        return std::move(*database);
    createIfStillMissing(jsonPath);
    // Read back from disk, so that a database another program created first is the one returned.
    return JsonData::read_file(jsonPath);
}

DataFileState checkDataFile(const QString& jsonPath) {
    if (readDatabaseIfPresent(jsonPath))
        return DataFileState::Readable;
    createIfStillMissing(jsonPath);
    return DataFileState::Created;
}

void replaceWithEmptyDatabase(const QString& jsonPath, const QDateTime& when, QString* movedTo) {
    // Held over both steps, the move and the write. If the move throws, nothing is written and the
    // old file stays.
    DataFileLock lock(jsonPath);
    *movedTo = moveDataFileAside(jsonPath, when);
    JsonData::write_file(jsonPath, kEmptyDatabaseText);
}

QString moveDataFileAside(const QString& jsonPath, const QDateTime& when) {
    const QFileInfo info(jsonPath);
    const QString stem =
        QStringLiteral("data-broken-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = info.dir().filePath(stem + QStringLiteral(".json"));
    // A taken name gets a number, starting at 2: a second move within the same second ends in
    // -2.json.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = info.dir().filePath(QStringLiteral("%1-%2.json").arg(stem).arg(n));
    QFile file(jsonPath);
    if (!file.rename(target))
        throw StoreError(StoreError::Kind::WriteFailed,
                         QStringLiteral("无法把 %1 改名为 %2：%3")
                             .arg(QDir::toNativeSeparators(jsonPath),
                                  QDir::toNativeSeparators(target), file.errorString()));
    return QDir::toNativeSeparators(target);
}
