#include "startupcheck.h"

#include "failurenotice.h"
#include "interaction.h"
#include "storeerror.h"
#include "tagstore.h"

#include <QDateTime>
#include <QApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QtConcurrent>

namespace {
constexpr int kExitDataUnusable = 1;

// The check itself, which reads the whole file: safe on any thread.
std::optional<StoreError> failureOfCheck() {
    try {
        TagStore::ofProgram().checkDataFile();
        return std::nullopt;
    } catch (const StoreError& error) {
        return error;
    }
}

// The user's say on what the check found.
std::optional<int> answerCheck(QWidget* parent, const std::optional<StoreError>& failure) {
    const TagStore store = TagStore::ofProgram();
    const QString& path = store.dataPath();
    if (!failure)
        return std::nullopt;
    const StoreError& error = *failure;
    // Created, only not confirmed on the disk: the program goes on.
    if (error.kind() == StoreError::Kind::NotDurable) {
        noticeFailure(parent, QString(), error);
        return std::nullopt;
    }
    // A link to a drive not plugged in holds the data where it is: a
    // new file in its place would hide them.
    if (error.kind() == StoreError::Kind::BrokenLink) {
        noticeFailure(parent, QStringLiteral("无法使用数据文件，程序将退出。"), error);
        return kExitDataUnusable;
    }
    if (error.kind() == StoreError::Kind::WriteFailed ||
        error.kind() == StoreError::Kind::Busy) {
        noticeFailure(parent,
                      QStringLiteral("无法创建数据文件 %1，程序将退出。")
                          .arg(QDir::toNativeSeparators(path)),
                      error);
        return kExitDataUnusable;
    }
    // Never overwrite a file that holds the user's data: ask first. A file
    // that is JSON but not the database is asked about the same way.
    const int answer = interaction().choose(
        parent, QStringLiteral("数据文件无法使用"),
        QStringLiteral("数据文件 %1 无法使用：\n%2\n\n可以退出程序，文件保持原样；"
                       "也可以把它移到一旁（改名保留在同一文件夹中），并以空的数据开始。")
            .arg(QDir::toNativeSeparators(path), error.message()),
        {QStringLiteral("退出"), QStringLiteral("移到一旁并新建")});
    if (answer != 1)
        return kExitDataUnusable;
    try {
        const QString aside = store.replaceWithEmptyDatabase(QDateTime::currentDateTime());
        interaction().notice(
            parent, QStringLiteral("原数据文件已移到 %1，已新建空的数据文件。").arg(aside));
        return std::nullopt;
    } catch (const StoreError& error) {
        noticeFailure(parent, QStringLiteral("无法新建数据文件，程序将退出。"), error);
        return kExitDataUnusable;
    }
}

} // namespace

std::optional<int> checkDataFileAtStartup(QWidget* parent) {
    return answerCheck(parent, failureOfCheck());
}

void checkDataFileInTheBackground(QWidget* parent,
                                  const std::function<void(std::optional<int> exitCode)>& then) {
    auto* const watcher = new QFutureWatcher<std::optional<StoreError>>(qApp);
    QObject::connect(watcher, &QFutureWatcherBase::finished, qApp, [watcher, parent, then] {
        watcher->deleteLater();
        then(answerCheck(parent, watcher->result()));
    });
    watcher->setFuture(QtConcurrent::run(failureOfCheck));
}
