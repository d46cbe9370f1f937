#include "arrivingfiles.h"

#include "edit_file_window.h"
#include "failurenotice.h"
#include "flatset.h"
#include "folderentries.h"
#include "interaction.h"
#include "screenfit.h"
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

namespace {

struct Sorted {
    QList<EditedFile> files;
    QStringList refused; // one line each: the path and why
};

// From this many paths of one folder on, the folder is listed once rather
// than each path looked up: a whole folder selected arrives at once.
constexpr int kListedFrom = 64;

// How names compare in a listing: as the system compares them.
QString listedForm(const QString& name) {
#ifdef Q_OS_WIN
    return name.toCaseFolded();
#else
    return name;
#endif
}

// What a folder holds, hidden entries and links leading nowhere included.
FlatSet<QString> entriesOf(const QString& folder) {
    FlatSet<QString> names(1024);
    forEachFolderEntry(folder, [&](std::string_view name) {
        names.insert(listedForm(QString::fromUtf8(name.data(), int(name.size()))));
    });
    return names;
}

// Whether a path may hold "." or ".." steps, doubled or trailing separators,
// or the other separator: what QDir::cleanPath mends, at a cost that a
// path as the system gives it need not pay.
bool needsCleaning(const QString& path) {
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1String("/.")) ||
        path.endsWith(QLatin1String("/..")))
        return true;
    if (path.contains(QLatin1String("//")) || path.contains(QLatin1String("/./")) ||
        path.contains(QLatin1String("/../")))
        return true;
#ifdef Q_OS_WIN
    return path.contains(QLatin1Char('\\'));
#else
    return false;
#endif
}

// A name of the database is an entry of a folder: a path without one (a
// drive's or the file system's root) names none. The paths are absolute.
Sorted sort(const QStringList& paths) {
    struct Entry {
        QString folder;
        QString name;
    };
    QVector<std::optional<Entry>> entries(paths.size());
    QHash<QString, int> perFolder;
    // Paths mostly come folder by folder: the folder of the path before is
    // shared rather than made again.
    QString lastFolder;
    int* lastCount = nullptr;
    Sorted sorted;
    for (int i = 0; i < paths.size(); ++i) {
        if (std::all_of(paths[i].cbegin(), paths[i].cend(),
                        [](QChar c) { return c.isSpace(); }))
            continue;
        const QString path = needsCleaning(paths[i])
                                 ? QDir::cleanPath(QDir::fromNativeSeparators(paths[i]))
                                 : paths[i];
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        const QStringRef folder = slash <= 0 ? QStringRef() : path.leftRef(slash);
        if (!lastCount || folder != lastFolder) {
            lastFolder = slash <= 0 ? QStringLiteral("/") : folder.toString();
            // "C:" of "C:/": a drive's root.
            if (lastFolder.endsWith(QLatin1Char(':')))
                lastFolder += QLatin1Char('/');
            lastCount = &perFolder[lastFolder];
        }
        ++*lastCount;
        entries[i] = Entry{lastFolder, path.mid(slash + 1)};
    }
    QHash<QString, FlatSet<QString>> listings;
    for (auto folder = perFolder.cbegin(); folder != perFolder.cend(); ++folder)
        if (folder.value() >= kListedFrom)
            listings.insert(folder.key(), entriesOf(folder.key()));
    for (int i = 0; i < paths.size(); ++i) {
        if (!entries[i]) {
            sorted.refused.append(QStringLiteral("（空的路径）"));
            continue;
        }
        const Entry& entry = *entries[i];
        const QString shown = QDir::toNativeSeparators(paths[i]);
        bool there = false;
        if (entry.name.isEmpty()) {
            sorted.refused.append(shown + QStringLiteral("（不是文件或文件夹的名称）"));
            continue;
        }
        if (const auto listing = listings.constFind(entry.folder); listing != listings.cend()) {
            there = listing->contains(listedForm(entry.name));
        } else {
            const QFileInfo info(paths[i]);
            there = info.exists() || info.isSymLink();
        }
        if (there)
            sorted.files.append({entry.name, entry.folder});
        else
            sorted.refused.append(shown + QStringLiteral("（不存在）"));
    }
    return sorted;
}

} // namespace

ArrivingFiles::ArrivingFiles(QWidget* mainWindow, QObject* parent)
    : QObject(parent), mainWindow_(mainWindow) {}

ArrivingFiles::~ArrivingFiles() {
    for (const QPointer<edit_file_window>& editor : editors_)
        delete editor.data();
}

QStringList ArrivingFiles::absolutePaths(const QStringList& arguments, const QString& folder) {
    QStringList paths;
    for (const QString& argument : arguments)
        paths.append(argument.isEmpty() ? argument : QDir(folder).absoluteFilePath(argument));
    return paths;
}

void ArrivingFiles::start() {
    started_ = true;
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
    const Sorted sorted = sort(paths);
    QWidget* parent = gathering_ ? static_cast<QWidget*>(gathering_.data()) : nullptr;
    if (!sorted.refused.isEmpty())
        refuse(sorted.refused);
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
    sinceLastArrival_.restart();
}

void ArrivingFiles::refuse(const QStringList& refused) {
    refused_ += refused;
    if (tellSoon_)
        return;
    tellSoon_ = true;
    QTimer::singleShot(kGatherMs, this, &ArrivingFiles::tellRefused);
}

void ArrivingFiles::tellRefused() {
    // Refusals that come while the notice is shown wait for it to close.
    if (telling_) {
        QTimer::singleShot(kGatherMs, this, &ArrivingFiles::tellRefused);
        return;
    }
    tellSoon_ = false;
    const QStringList refused = std::exchange(refused_, {});
    if (refused.isEmpty())
        return;
    QWidget* parent = gathering_ ? static_cast<QWidget*>(gathering_.data()) : nullptr;
    QString text = QStringLiteral("以下路径无法编辑标签，已略过：\n") +
                   refused.mid(0, kRefusalsNamed).join(QLatin1Char('\n'));
    telling_ = true;
    if (refused.size() > kRefusalsNamed) {
        text += QStringLiteral("\n以及其他 %1 个").arg(refused.size() - kRefusalsNamed);
        interaction().detailedNotice(parent, text, refused.join(QLatin1Char('\n')));
    } else {
        interaction().notice(parent, text);
    }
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
    if (mainWindow_->isMinimized())
        mainWindow_->showNormal();
    else
        mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}
