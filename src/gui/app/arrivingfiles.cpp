/*
 * Turns lists of paths into file tag editors, or into a raised main window when there is nothing
 * to edit. Lists that come before start() are queued; later ones are sorted at once into files and
 * refused paths. Files go to the editor opened last if it is still visible and the previous
 * arrival was recent, otherwise to a new one. Refused paths are collected and told later from a
 * timer, so they never hold up the files.
 */
#include "arrivingfiles.h"

#include "edit_file_window.h"
#include "failurenotice.h"
#include "interaction.h"
#include "pathsort.h"
#include "remembered.h"
#include "storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

ArrivingFiles::ArrivingFiles(QWidget* mainWindow, QObject* parent)
    : QObject(parent), mainWindow_(mainWindow) {}

ArrivingFiles::~ArrivingFiles() {
    // The editors have no parent widget to delete them. Those already closed have deleted
    // themselves, which leaves a null QPointer, and deleting null does nothing.
    for (const QPointer<edit_file_window>& editor : editors_)
        delete editor.data();
}

QStringList ArrivingFiles::absolutePaths(const QStringList& arguments, const QString& folder) {
    QStringList paths;
    // QDir("").absoluteFilePath would turn an empty argument into the folder itself, so it is
    // passed on as it is.
    for (const QString& argument : arguments)
        paths.append(argument.isEmpty() ? argument : QDir(folder).absoluteFilePath(argument));
    return paths;
}

void ArrivingFiles::start() {
    started_ = true;
    // The queue is emptied before the loop, and started_ is already set: a list that arrives while
    // an earlier one is handled is taken directly and does not change the list being walked.
    const QList<QStringList> waiting = std::exchange(waiting_, {});
    for (const QStringList& paths : waiting)
        arrive(paths);
}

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
    const SortedPaths sorted = sortPaths(paths);
    QWidget* parent = gathering_ ? static_cast<QWidget*>(gathering_.data()) : nullptr;
    if (!sorted.refused.isEmpty())
        refuse(sorted.refused);
    if (sorted.files.isEmpty()) {
        // Nothing to edit: the program is not left running unseen.
        if (!parent)
            bringMainWindowForward();
        return;
    }
    // The time runs from the previous arrival with files, not from the first: arrivals at 0, 400
    // and 800 ms share one editor, since each gap is under 500 ms.
    if (gathering_ && gathering_->isVisible() && sinceLastArrival_.isValid() &&
        sinceLastArrival_.elapsed() < kGatherMs) {
        gathering_->addFiles(sorted.files);
    } else {
        open(sorted.files);
    }
    // Restarted after the editor is filled or opened, so the time spent on that does not count
    // against the next arrival.
    sinceLastArrival_.restart();
}

void ArrivingFiles::refuse(const QStringList& refused) {
    refused_ += refused;
    // One timer serves all refusals until it fires; later ones only add to refused_.
    if (tellSoon_)
        return;
    tellSoon_ = true;
    QTimer::singleShot(kGatherMs, this, &ArrivingFiles::tellRefused);
}

void ArrivingFiles::tellRefused() {
    // Refusals that come while the notice is shown wait for it to close.
    if (telling_) {
        // tellSoon_ stays true during this retry, so refuse() starts no second timer beside it.
        QTimer::singleShot(kGatherMs, this, &ArrivingFiles::tellRefused);
        return;
    }
    tellSoon_ = false;
    const QStringList refused = std::exchange(refused_, {});
    if (refused.isEmpty())
        return;
    // Looked up now, not when the paths were refused, so that an editor opened by the same arrival
    // can be the parent.
    QWidget* parent = gathering_ ? static_cast<QWidget*>(gathering_.data()) : nullptr;
    telling_ = true;
    tellRefusedPaths(parent, refused);
    telling_ = false;
}

void ArrivingFiles::open(const QList<EditedFile>& files) {
    std::unique_ptr<edit_file_window> editor;
    try {
        const EditedFiles distinct = EditedFiles::of(files);
        const TagsWithFiles tags = edit_file_window::readTags(nullptr, distinct.names);
        if (tags.tags.isEmpty()) {
            // An editor without tags would be a dead end.
            interaction().notice(nullptr, QStringLiteral("还没有标签，请先自定义标签！"));
            bringMainWindowForward();
            return;
        }
        editor = std::make_unique<edit_file_window>(tags);
        editor->setFiles(distinct, tags);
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
    // Closing deletes the editor, which clears gathering_ and its entry in editors_ without
    // further work here. Until release() below, the unique_ptr still deletes it if showing it
    // throws.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    gathering_ = editor.get();
    editors_.append(gathering_);
    remembered::showWhereItWas(editor.get());
    editor->raise();
    editor->activateWindow();
    editor.release(); // it deletes itself when closed
}

void ArrivingFiles::bringMainWindowForward() {
    if (!mainWindow_)
        return;
    if (mainWindow_->isMinimized())
        mainWindow_->showNormal();
    else
        mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}
