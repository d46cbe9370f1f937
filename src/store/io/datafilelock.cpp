/*
 * Takes the lock beside a data file for as long as a DataFileLock lives, and runs whole
 * read-edit-write changes under it. The constructor turns each state of the underlying FileLock
 * into an outcome: held returns after clearing leftover temporaries, busy and unusable end in a
 * StoreError, so an object that exists is a held lock. changeDataFile takes the lock and hands
 * over to changeWholeDataFile, which reads the file into an arena, lets the change edit it and
 * writes it back only on true.
 */
#include "datafilelock.h"

#include "atomicwrite.h"
#include "bigmemory.h"
#include "jsondata.h"
#include "jsontext.h"
#include "places.h"
#include "storeerror.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A lock file of a kind that cannot be locked: what it is, and what to do.
// The Chinese text's %1 is the lock file.
struct WrongKind {
    FileLock::Problem problem;
    const char* chinese;
    const char* english;
};
// One row for each problem that refuseLockFile looks up; a further kind needs a row here and a
// case label there.
constexpr WrongKind kWrongKinds[] = {
    {FileLock::Problem::Folder,
     "锁文件 %1 是一个文件夹，不能用来锁定数据文件。"
     "请删除或改名这个文件夹，然后再试；程序会自己重新创建锁文件。",
     "the lock file data.json.lock is a folder; delete or rename it and try again; nothing was "
     "written"},
    {FileLock::Problem::Link,
     "锁文件 %1 是一个符号链接，程序不会跟随它去锁定别的文件。"
     "请删除这个链接，然后再试；程序会自己重新创建锁文件。",
     "the lock file data.json.lock is a symbolic link, which is not followed; delete it and try "
     "again; nothing was written"},
    {FileLock::Problem::NotRegular,
     "锁文件 %1 不是普通文件（它是管道、设备或套接字），不能用来锁定数据文件。请删除它，然后再试。",
     "the lock file data.json.lock is not a regular file; delete it and try again; nothing was "
     "written"},
};

const WrongKind& wrongKindOf(FileLock::Problem problem) {
    for (const WrongKind& kind : kWrongKinds)
        if (kind.problem == problem)
            return kind;
    // Not reached from refuseLockFile, whose three looked-up problems each have a row.
    return kWrongKinds[0];
}

// Why data.json.lock cannot serve, and what the user can do about it.
[[noreturn]] void refuseLockFile(const QString& dataPath, const FileLock& lock) {
    const QString shownData = QDir::toNativeSeparators(dataPath);
    const QString shownLock = QDir::toNativeSeparators(DataFileLock::lockPathFor(dataPath));
    // Made absolute so that a bare "data.json" still names a real folder in the messages.
    const QString folder = QDir::toNativeSeparators(QFileInfo(dataPath).absolutePath());
    const QString kept = QStringLiteral("数据文件 %1 保持原样。").arg(shownData);
    QString chinese;
    QString english;
    switch (lock.problem()) {
    case FileLock::Problem::Folder:
    case FileLock::Problem::Link:
    case FileLock::Problem::NotRegular: {
        const WrongKind& kind = wrongKindOf(lock.problem());
        chinese = QString::fromUtf8(kind.chinese).arg(shownLock);
        english = QString::fromUtf8(kind.english);
        break;
    }
    case FileLock::Problem::NoPermission:
        // A lock file that exists is itself what refuses to open; when there is none, it is the
        // folder that refuses its creation.
        if (QFileInfo::exists(DataFileLock::lockPathFor(dataPath))) {
            chinese = QStringLiteral("没有权限打开锁文件 %1（%2）。"
                                     "请让当前用户可以读写它，或者删除它，然后再试。")
                          .arg(shownLock, lock.reason());
            english = QStringLiteral("the lock file data.json.lock may not be opened for "
                                     "writing; make it writable or delete it and try again; "
                                     "nothing was written");
        } else {
            chinese = QStringLiteral("无法在文件夹 %1 中创建锁文件 %2（没有写入权限）。"
                                     "请让当前用户可以写入这个文件夹，然后再试。")
                          .arg(folder, QFileInfo(shownLock).fileName());
            english = QStringLiteral("the lock file data.json.lock cannot be created: the folder "
                                     "is not writable; nothing was written");
        }
        break;
    case FileLock::Problem::ReadOnlySystem:
        chinese = QStringLiteral("无法锁定数据文件：文件夹 %1 所在的文件系统是只读的（%2），"
                                 "无法保存任何修改。")
                      .arg(folder, lock.reason());
        english = QStringLiteral("the file system is read-only; nothing was written");
        break;
    // None shares the general text, so that every case goes on to the throw: a function marked
    // noreturn must not return.
    case FileLock::Problem::None:
    case FileLock::Problem::Other:
        chinese = QStringLiteral("无法打开锁文件 %1：%2").arg(shownLock, lock.reason());
        english = QStringLiteral("the lock file data.json.lock cannot be opened; nothing was "
                                 "written");
        break;
    }
    throw StoreError(StoreError::Kind::WriteFailed, chinese + QLatin1Char('\n') + kept, english);
}

} // namespace

QString DataFileLock::lockPathFor(const QString& dataPath) {
    return dataPath + QStringLiteral(".lock");
}

// The waiting happens in the initialiser of lock_; the body only judges the result. When it
// throws, lock_ is already built and so is destroyed on the way out.
DataFileLock::DataFileLock(const QString& dataPath, int waitMs)
    : lock_(lockPathFor(dataPath), waitMs) {
    switch (lock_.state()) {
    case FileLock::State::Held:
        // A change killed before its end may have left its temporary file;
        // no other change is under way now.
        removeLeftoverTemporaries(dataPath);
        removeLeftoverTemporaries(placesPathFor(dataPath));
        return;
    case FileLock::State::Busy:
        // Both throws have the kind Busy; a wait that was stopped is told apart first, since the
        // text below claims the full wait.
        if (lock_.cancelled())
            throw StoreError(StoreError::Kind::Busy,
                             QStringLiteral("已停止等待数据文件 %1，没有做任何更改。")
                                 .arg(QDir::toNativeSeparators(dataPath)),
                             QStringLiteral("the wait for the lock was cancelled; nothing was "
                                            "written"));
        // Whole seconds, rounded down: 10000 gives 10, and 10500 does too.
        throw StoreError(StoreError::Kind::Busy,
                         QStringLiteral("另一个程序正在使用数据文件 %1，已等待 %2 秒。"
                                        "请稍后再试；文件保持原样。")
                             .arg(QDir::toNativeSeparators(dataPath))
                             .arg(waitMs / 1000));
    case FileLock::State::Unusable:
        refuseLockFile(dataPath, lock_);
    }
}

void changeDataFile(const QString& dataPath, const std::function<bool(Database&)>& change) {
    // A named local, so it is held until the write has ended or thrown; an unnamed one would let
    // go at the end of its own statement.
    const DataFileLock lock(dataPath);
    changeWholeDataFile(dataPath, change);
}

void changeWholeDataFile(const QString& dataPath, const std::function<bool(Database&)>& change,
                         const std::function<void()>& beforeReplace) {
    // Declared before the database, so destroyed after it: the values never outlive the arena they
    // were read into.
    ActionArena arena(static_cast<std::size_t>(QFileInfo(dataPath).size()));
    Database database = JsonData::read_file(dataPath, arena.storage());
    // A false answer or an exception from `change` skips the write, and `beforeReplace` with it.
    if (change(database))
        JsonData::write_database(dataPath, database, beforeReplace);
}
