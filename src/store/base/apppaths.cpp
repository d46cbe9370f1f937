/*
 * Keeps one process-wide set of program paths, which setAppPaths() replaces; references from
 * appPaths() then show the new values.
 */
#include "apppaths.h"

#include <QDir>

namespace {
// Made on first use; all four paths are empty until setAppPaths() runs.
AppPaths& current() {
    static AppPaths paths;
    return paths;
}
} // namespace

QString joinPath(const QString& folder, const QString& relative) {
    QString joined = QDir::fromNativeSeparators(folder);
    // A root folder already ends in a separator: "/" and "data.json" give "/data.json".
    if (!joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    return QDir::toNativeSeparators(joined + relative);
}

AppPaths AppPaths::forFolder(const QString& folder) {
    AppPaths paths;
    paths.curpath = QDir::toNativeSeparators(folder);
    paths.cfgpath = joinPath(folder, QStringLiteral("Qss/qss.css"));
    paths.json_path = joinPath(folder, QStringLiteral("data.json"));
    paths.icon_path = joinPath(folder, QStringLiteral("Qss/icon/tag.ico"));
    return paths;
}

const AppPaths& appPaths() {
    return current();
}

void setAppPaths(const AppPaths& paths) {
    current() = paths;
}
