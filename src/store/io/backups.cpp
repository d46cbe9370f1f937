#include "backups.h"

#include "atomicwrite.h"
#include "dbaccess.h"
#include "jsondata.h"
#include "storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace {

const QRegularExpression& backupName() {
    static const QRegularExpression name(
        QStringLiteral("^data-(\\d{8}-\\d{6})(?:-(\\d+))?\\.json$"));
    return name;
}

// Newest first: by the time in the name, then by the number after it.
QStringList backupNamesNewestFirst(const QString& folder) {
    QStringList names;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("data-*.json")}, QDir::Files))
        if (backupName().match(name).hasMatch())
            names << name;
    const auto key = [](const QString& name) {
        const QRegularExpressionMatch match = backupName().match(name);
        return std::make_pair(match.captured(1), match.captured(2).toInt());
    };
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return key(a) > key(b); });
    return names;
}

[[noreturn]] void failed(const QString& dataPath, const QString& folder, const QString& reason) {
    const QString data = QDir::toNativeSeparators(dataPath);
    const QString where = QDir::toNativeSeparators(folder);
    throw StoreError(StoreError::Kind::WriteFailed,
                     QStringLiteral("无法把数据文件 %1 备份到 %2 中（%3），没有做任何更改。")
                         .arg(data, where, reason),
                     QStringLiteral("the backup of %1 could not be written in %2 (%3); nothing "
                                    "was changed")
                         .arg(data, where, reason));
}

// The oldest go while there are more than kBackupsKept, or more than
// kBackupsSizeFactor times the data file's size in all; the newest stays.
void prune(const QString& folder, qint64 dataSize) {
    const QStringList names = backupNamesNewestFirst(folder);
    qint64 total = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString path = QDir(folder).filePath(names[i]);
        total += QFileInfo(path).size();
        if (i > 0 && (i >= kBackupsKept || total > kBackupsSizeFactor * dataSize))
            QFile::remove(path);
    }
}

} // namespace

QString backupsFolderFor(const QString& dataPath) {
    return QFileInfo(dataPath).dir().filePath(QStringLiteral("backups"));
}

namespace {

// A backup of data.json that `copy` writes, named for `when`; a copy that
// fails tells why (`readError`, when it could not read), and leaves nothing.
PendingBackup keepBackupMadeBy(const QString& dataPath, const QDateTime& when,
                      const std::function<bool(const PieceSink&)>& copy,
                      const QString* readError = nullptr) {
    const QString folder = backupsFolderFor(dataPath);
    // A folder made for a copy that then fails is not left behind.
    const bool made = !QFileInfo::exists(folder);
    const auto fail = [&](const QString& reason) {
        if (made)
            QDir().rmdir(folder);
        failed(dataPath, folder, reason);
    };
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("无法创建文件夹"));
    const QString stem = QStringLiteral("data-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name)); ++n)
        name = QStringLiteral("%1-%2.json").arg(stem).arg(n);
    const QString path = QDir(folder).filePath(name);
    // data.json is only ever replaced, never written in place: a second name
    // for the file as it stands keeps it as well as a copy, and at once.
    if (!linkDurably(dataPath, path))
        if (const ReplaceFailure failure = replaceFileWith(path, copy))
            fail(readError && !readError->isEmpty()
                     ? *readError
                     : failure.reason.isEmpty() ? QStringLiteral("写入失败") : failure.reason);
    return PendingBackup(dataPath, path);
}

} // namespace

PendingBackup keepBackup(const QString& dataPath, const QDateTime& when) {
    QFile data(dataPath);
    if (!data.exists())
        return {};
    const QString folder = backupsFolderFor(dataPath);
    const auto fail = [&](const QString& reason) { failed(dataPath, folder, reason); };
    if (!data.open(QIODevice::ReadOnly))
        fail(data.errorString());
    // Copied a piece at a time: the whole file is never held.
    QString readError;
    return keepBackupMadeBy(dataPath, when, [&](const PieceSink& write) {
        QByteArray piece;
        while (!(piece = data.read(8 << 20)).isEmpty()) {
            if (!write(std::string_view(piece.constData(), std::size_t(piece.size()))))
                return false;
        }
        if (data.error() != QFileDevice::NoError) {
            readError = data.errorString();
            return false;
        }
        return true;
    }, &readError);
}

PendingBackup keepBackupOf(const QString& dataPath, const QByteArray& text,
                           const std::function<void(std::size_t from, std::size_t to)>& release,
                           const QDateTime& when) {
    // A piece at a time, so that a text seen in place is let go as it is copied.
    return keepBackupMadeBy(dataPath, when, [&](const PieceSink& write) {
        constexpr int kPiece = 8 << 20;
        for (int at = 0; at < text.size(); at += kPiece) {
            const int length = std::min(kPiece, text.size() - at);
            if (!write(std::string_view(text.constData() + at, std::size_t(length))))
                return false;
            if (release)
                release(std::size_t(at), std::size_t(at + length));
        }
        return true;
    });
}

PendingBackup::PendingBackup(QString dataPath, QString path)
    : dataPath_(std::move(dataPath)), path_(std::move(path)) {}

PendingBackup::PendingBackup(PendingBackup&& other) noexcept
    : dataPath_(std::move(other.dataPath_)), path_(std::exchange(other.path_, QString())) {}

PendingBackup& PendingBackup::operator=(PendingBackup&& other) noexcept {
    if (this != &other) {
        drop();
        dataPath_ = std::move(other.dataPath_);
        path_ = std::exchange(other.path_, QString());
    }
    return *this;
}

PendingBackup::~PendingBackup() {
    drop();
}

void PendingBackup::drop() {
    if (path_.isEmpty())
        return;
    // The folder too, when this backup was all it held.
    if (QFile::remove(path_))
        QDir().rmdir(QFileInfo(path_).absolutePath());
    path_.clear();
}

void PendingBackup::keep() {
    if (path_.isEmpty())
        return;
    prune(backupsFolderFor(dataPath_), QFileInfo(path_).size());
    path_.clear();
}

QStringList backupNames(const QString& dataPath) {
    return backupNamesNewestFirst(backupsFolderFor(dataPath));
}

QList<BackupInfo> listBackups(const QString& dataPath) {
    const QString folder = backupsFolderFor(dataPath);
    QList<BackupInfo> backups;
    for (const QString& name : backupNamesNewestFirst(folder)) {
        BackupInfo info;
        info.name = name;
        info.path = QDir(folder).filePath(name);
        info.time = QDateTime::fromString(backupName().match(name).captured(1),
                                          QStringLiteral("yyyyMMdd-HHmmss"));
        info.size = QFileInfo(info.path).size();
        try {
            const Database database = JsonData::read_file(info.path);
            info.tags = static_cast<int>(dbaccess::list(database, "mark_all").size());
            info.files = static_cast<int>(dbaccess::map(database, "file").size());
        } catch (const StoreError&) {
            // Listed all the same: its size and time still tell it.
        }
        backups << info;
    }
    return backups;
}
