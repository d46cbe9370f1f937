#include "pathsort.h"

#include "flatset.h"
#include "folderentries.h"
#include "interaction.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QVector>
#include <algorithm>
#include <optional>

namespace {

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

} // namespace

// A name of the database is an entry of a folder: a path without one (a
// drive's or the file system's root) names none. The paths are absolute.
SortedPaths sortPaths(const QStringList& paths) {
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
    SortedPaths sorted;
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


void tellRefusedPaths(QWidget* parent, const QStringList& refused) {
    if (refused.isEmpty())
        return;
    QString text = QStringLiteral("以下路径无法编辑标签，已略过：\n") +
                   refused.mid(0, kRefusalsNamed).join(QLatin1Char('\n'));
    if (refused.size() <= kRefusalsNamed) {
        interaction().notice(parent, text);
        return;
    }
    text += QStringLiteral("\n以及其他 %1 个").arg(refused.size() - kRefusalsNamed);
    interaction().detailedNotice(parent, text, refused.join(QLatin1Char('\n')));
}
