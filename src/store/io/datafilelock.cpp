#include "datafilelock.h"

#include "bigmemory.h"
#include "jsondata.h"
#include "jsontext.h"
#include "storeerror.h"

#include <QDir>
#include <QFileInfo>

QString DataFileLock::lockPathFor(const QString& dataPath) {
    return dataPath + QStringLiteral(".lock");
}

DataFileLock::DataFileLock(const QString& dataPath, int waitMs) : lock_(lockPathFor(dataPath)) {
    // Staleness by the holder's process only, never by age: a long change is
    // not taken over while its process lives.
    lock_.setStaleLockTime(0);
    if (lock_.tryLock(waitMs))
        return;
    const QString shownData = QDir::toNativeSeparators(dataPath);
    switch (lock_.error()) {
    case QLockFile::LockFailedError:
        throw StoreError(StoreError::Kind::Busy,
                         QStringLiteral("另一个程序正在使用数据文件 %1，已等待 %2 秒。"
                                        "请稍后再试；文件保持原样。")
                             .arg(shownData)
                             .arg(waitMs / 1000));
    case QLockFile::PermissionError:
        throw StoreError(StoreError::Kind::WriteFailed,
                         QStringLiteral("无法在文件夹 %1 中创建锁文件 %2（没有写入权限），"
                                        "数据文件 %3 保持原样。")
                             .arg(QDir::toNativeSeparators(QFileInfo(dataPath).absolutePath()),
                                  QFileInfo(lockPathFor(dataPath)).fileName(), shownData));
    default:
        throw StoreError(StoreError::Kind::WriteFailed,
                         QStringLiteral("无法锁定数据文件 %1，文件保持原样。").arg(shownData));
    }
}

DataFileLock::~DataFileLock() = default;

void changeDataFile(const QString& dataPath, const std::function<bool(Database&)>& change) {
    const DataFileLock lock(dataPath);
    changeWholeDataFile(dataPath, change);
}

void changeWholeDataFile(const QString& dataPath, const std::function<bool(Database&)>& change) {
    ActionArena arena(static_cast<std::size_t>(QFileInfo(dataPath).size()));
    Database database = JsonData::read_file(dataPath, arena.storage());
    if (change(database))
        JsonData::write_database(dataPath, database);
}
