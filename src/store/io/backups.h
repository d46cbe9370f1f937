#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QList>
#include <QStringList>
#include <cstddef>
#include <functional>

// Copies of data.json as it stood before a change that deletes or merges a
// tag, or before a restore: in the folder backups/ beside data.json, named
// data-YYYYMMDD-HHMMSS.json (a -2, -3… after it for a second that has one
// already), so that the names sort by time. Each is written as data.json is
// (a temporary file, flushed, put in place). The newest kBackupsKept are
// kept, and no more than kBackupsSizeFactor times the data file's size in
// all, the oldest going first.
constexpr int kBackupsKept = 20;
constexpr int kBackupsSizeFactor = 10;

QString backupsFolderFor(const QString& dataPath);

// Keeps data.json as it stands now. The caller holds the data file's lock.
// Throws StoreError (WriteFailed) when the copy cannot be written: the
// change it comes before must then not be made. Nothing for a missing file.
void keepBackup(const QString& dataPath, const QDateTime& when = QDateTime::currentDateTime());
// The same with data.json's bytes at hand (`text`, as the file holds them),
// which are then not read again; `release`, when given, is told as the
// bytes before an offset are copied (see HeldText).
void keepBackupOf(const QString& dataPath, const QByteArray& text,
                  const std::function<void(std::size_t from, std::size_t to)>& release = {},
                  const QDateTime& when = QDateTime::currentDateTime());

struct BackupInfo {
    QString name;   // the file's name in backups/
    QString path;
    QDateTime time; // from the name
    qint64 size = 0;
    int tags = -1;  // -1: the copy cannot be read as the database
    int files = -1;
};

// The backups' file names, newest first, none of them read.
QStringList backupNames(const QString& dataPath);

// The backups, newest first, each read for its numbers of tags and files.
QList<BackupInfo> listBackups(const QString& dataPath);
