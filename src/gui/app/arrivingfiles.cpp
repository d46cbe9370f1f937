/*
 * Turns the paths handed to the program into open file tag editors. arrive() is the way in: until
 * start() it only queues the groups, afterwards it splits a group into entries that can be tagged
 * and refused paths, tells of the refused ones and gives the rest to the editor still gathering or
 * to open(). An editor deletes itself when closed, so this object refers to it through QPointers,
 * which become null at that moment.
 */
#include "arrivingfiles.h"

#include "edit_file_window.h"
#include "failurenotice.h"
#include "interaction.h"
#include "screenfit.h"
#include "storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <exception>
#include <memory>
#include <utility>

namespace {

struct Sorted {
    QList<EditedFile> files;
    QStringList refused; // one line each: the path and why
};

// A name of the database is an entry of a folder: a path without one (a
// drive's or the file system's root) names none.
Sorted sort(const QStringList& paths) {
    Sorted sorted;
    for (const QString& path : paths) {
        if (path.trimmed().isEmpty()) {
            sorted.refused.append(QStringLiteral("（空的路径）"));
            continue;
        }
        const QFileInfo info(path);
        const QString shown = QDir::toNativeSeparators(path);
        // exists() follows a link to its target and is false for a dangling one; isSymLink() lets
        // such a link be tagged all the same.
        if (!info.exists() && !info.isSymLink())
            sorted.refused.append(shown + QStringLiteral("（不存在）"));
        else if (info.fileName().isEmpty())
            sorted.refused.append(shown + QStringLiteral("（不是文件或文件夹的名称）"));
        else
            sorted.files.append({info.fileName(), QDir::cleanPath(info.absolutePath())});
    }
    return sorted;
}

} // namespace

ArrivingFiles::ArrivingFiles(QWidget* mainWindow, QObject* parent)
    : QObject(parent), mainWindow_(mainWindow) {}

// Deletes the editors still open; for a closed one the pointer is null, and deleting null does
// nothing.
ArrivingFiles::~ArrivingFiles() {
    for (const QPointer<edit_file_window>& editor : editors_)
        delete editor.data();
}

// An empty argument bypasses QDir, which would resolve it to `folder` itself and so offer that
// folder for tagging.
QStringList ArrivingFiles::absolutePaths(const QStringList& arguments, const QString& folder) {
    QStringList paths;
    for (const QString& argument : arguments)
        paths.append(argument.isEmpty() ? argument : QDir(folder).absoluteFilePath(argument));
    return paths;
}

void ArrivingFiles::start() {
    started_ = true;
    // The queue is emptied before the replay, and started_ is already true, so arrive() handles
    // each group now instead of queueing it again.
    const QList<QStringList> waiting = std::exchange(waiting_, {});
    for (const QStringList& paths : waiting)
        arrive(paths);
}

// Closed editors leave null entries in editors_; they are skipped here, not removed.
QList<edit_file_window*> ArrivingFiles::editors() const {
    QList<edit_file_window*> open;
    for (const QPointer<edit_file_window>& editor : editors_)
        if (editor)
            open.append(editor.data());
    return open;
}

void ArrivingFiles::arrive(const QStringList& paths) {
    if (!started_) {
        waiting_.append(paths);
        return;
    }
    if (paths.isEmpty()) {
        bringMainWindowForward();
        return;
    }
    const Sorted sorted = sort(paths);
    QWidget* parent = gathering_ ? static_cast<QWidget*>(gathering_.data()) : nullptr;
    if (!sorted.refused.isEmpty())
        interaction().notice(parent, QStringLiteral("以下路径无法编辑标签，已略过：\n") +
                                         sorted.refused.join(QLatin1Char('\n')));
    if (sorted.files.isEmpty()) {
        // Nothing to edit: the program is not left running unseen.
        if (!parent)
            bringMainWindowForward();
        return;
    }
    if (gathering_ && gathering_->isVisible() && sinceLastArrival_.isValid() &&
        sinceLastArrival_.elapsed() < kGatherMs) {
        gathering_->addFiles(sorted.files);
    } else {
        open(sorted.files);
    }
    // The time runs from the latest arrival with usable files, not from the first: groups at 0,
    // 400 and 800 ms share one editor, although the last comes more than kGatherMs after the
    // first.
    sinceLastArrival_.restart();
}

void ArrivingFiles::open(const QList<EditedFile>& files) {
    std::unique_ptr<edit_file_window> editor;
    try {
        // The tags are read once, before any window exists, and the same result both builds the
        // editor and fills it.
        const TagsWithFiles tags =
            edit_file_window::readTags(nullptr, edit_file_window::namesOf(files));
        if (tags.tags.isEmpty()) {
            // An editor without tags would be a dead end.
            interaction().notice(nullptr, QStringLiteral("还没有标签，请先自定义标签！"));
            bringMainWindowForward();
            return;
        }
        editor = std::make_unique<edit_file_window>(tags);
        editor->setFiles(files, tags);
    } catch (const StoreError& error) {
        // Other failures to read were told by readTags.
        if (error.kind() == StoreError::Kind::BadShape)
            interaction().notice(nullptr,
                                 QStringLiteral("出错了！如果没自定义标签请先自定义标签！"));
        bringMainWindowForward();
        return;
    } catch (const std::exception& error) {
        noticeFailure(nullptr, QStringLiteral("出错啦！"), error);
        bringMainWindowForward();
        return;
    }
    // Set only after the editor is filled: until release() the unique_ptr owns it, so a throw from
    // setFiles() deletes it before it was ever shown.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    gathering_ = editor.get();
    editors_.append(gathering_);
    showOnScreen(editor.get());
    editor->raise();
    editor->activateWindow();
    editor.release(); // it deletes itself when closed
}

void ArrivingFiles::bringMainWindowForward() {
    if (!mainWindow_)
        return;
    // show() would leave a minimized window minimized, while showNormal() would take a maximized
    // one out of that state.
    if (mainWindow_->isMinimized())
        mainWindow_->showNormal();
    else
        mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}
