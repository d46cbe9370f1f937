#include "storedviews.h"

#include "add_window.h"
#include "edit_file_window.h"
#include "edit_window.h"
#include "search_window.h"
#include "tagstore.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

enum class Why { Asked, ChangedElsewhere };

// A change made elsewhere is followed quietly, and leaves the search the
// user is making as it is.
void showStoredIn(QWidget* window, Why why) {
    if (auto* tags = qobject_cast<add_window*>(window))
        why == Why::Asked ? tags->search() : tags->followStored();
    else if (auto* folder = qobject_cast<edit_window*>(window))
        folder->set_tab();
    else if (auto* editor = qobject_cast<edit_file_window*>(window))
        editor->showStored();
    else if (auto* search = qobject_cast<search_window*>(window); search && why == Why::Asked)
        search->showStoredData();
}

void showStoredEverywhere(Why why) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            showStoredIn(window, why);
}

} // namespace

void showStoredDataEverywhere() {
    showStoredEverywhere(Why::Asked);
}

namespace {

// The watch of data.json: the file and its folder, as every writer replaces
// the file whole, which ends a watch on the file itself. Changes that come
// close together are shown once.
class DataFileWatch : public QObject {
public:
    explicit DataFileWatch(QObject* parent) : QObject(parent) {
        settle_.setSingleShot(true);
        settle_.setInterval(150);
        connect(&settle_, &QTimer::timeout, this, [this] {
            watchFile();
            showStoredEverywhere(Why::ChangedElsewhere);
        });
        connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
            // Only a change that touched data.json itself.
            const QFileInfo now(path_);
            if (now.exists() != existed_ || now.lastModified() != lastModified_ ||
                now.size() != size_)
                settle_.start();
        });
    }

    void follow(const QString& path) {
        if (path == path_)
            return;
        if (!watcher_.files().isEmpty())
            watcher_.removePaths(watcher_.files());
        if (!watcher_.directories().isEmpty())
            watcher_.removePaths(watcher_.directories());
        path_ = path;
        watcher_.addPath(QFileInfo(path).absolutePath());
        watchFile();
    }

private:
    void watchFile() {
        watcher_.removePath(path_);
        const QFileInfo now(path_);
        existed_ = now.exists();
        lastModified_ = now.lastModified();
        size_ = now.size();
        if (existed_)
            watcher_.addPath(path_);
    }

    QFileSystemWatcher watcher_;
    QTimer settle_;
    QString path_;
    bool existed_ = false;
    QDateTime lastModified_;
    qint64 size_ = -1;
};

} // namespace

void followDataFileChanges() {
    static DataFileWatch* const watch = new DataFileWatch(qApp);
    const TagStore store = TagStore::ofProgram();
    // The windows' looks are answered from the database kept in memory.
    store.keepBetweenCalls();
    watch->follow(store.dataPath());
}
