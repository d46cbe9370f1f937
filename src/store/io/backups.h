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
// already), so that the names sort by time. Each is a second name for
// data.json as it stood (a hard link), which stays as it was since
// data.json is only ever replaced, never written in place; where the file
// system has no such names, a copy written as data.json is (a temporary
// file, flushed, put in place). The newest kBackupsKept are
// kept, and no more than kBackupsSizeFactor times the data file's size in
// all, the oldest going first.
constexpr int kBackupsKept = 20;
constexpr int kBackupsSizeFactor = 10;

QString backupsFolderFor(const QString& dataPath);

// A backup made for a change that is still to be written. It goes again
// unless the change is made (keep()), so that a change that fails leaves
// the backups as they were.
class [[nodiscard]] PendingBackup {
public:
    PendingBackup() = default;
    PendingBackup(QString dataPath, QString path);
    PendingBackup(PendingBackup&& other) noexcept;
    PendingBackup& operator=(PendingBackup&& other) noexcept;
    PendingBackup(const PendingBackup&) = delete;
    PendingBackup& operator=(const PendingBackup&) = delete;
    ~PendingBackup();
    // The change was made: the backup stays, and the oldest beyond the
    // limits go.
    void keep();

private:
    void drop();
    QString dataPath_;
    QString path_; // empty: nothing made, or already kept
};

// Keeps data.json as it stands now. The caller holds the data file's lock.
// Throws StoreError (WriteFailed) when the copy cannot be written: the
// change it comes before must then not be made. Nothing for a missing file.
PendingBackup keepBackup(const QString& dataPath,
                         const QDateTime& when = QDateTime::currentDateTime());
// The same with data.json's bytes at hand (`text`, as the file holds them),
// which are then not read again if a copy is needed; `release`, when given,
// is told as the bytes before an offset are copied (see HeldText).
PendingBackup keepBackupOf(const QString& dataPath, const QByteArray& text,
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
