/*
 * Builds the command that starts the file manager and falls back step by step when an entry cannot
 * be selected. Showing an entry tries a selecting command first, then the desktop's own call, and
 * at last opens the plain folder. The functions for several folders let the user pick an index,
 * then hand over to those for one folder. Processes, dialogs and notices all go through
 * interaction().
 */
#include "filemanager.h"

#include "interaction.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

FileManagerCommand fileManagerCommand(const QString& folder, Desktop desktop) {
    if (desktop == Desktop::Windows) {
        FileManagerCommand command{QStringLiteral("explorer.exe"), {}, {}};
        // Works on a copy, as replace changes its string in place: "C:/a/b" becomes "C:\a\b".
        if (!folder.isEmpty())
            command.arguments << QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\'));
        return command;
    }
    if (folder.isEmpty())
        return {};
    // In a fully encoded URL a space becomes %20, so the opener gets one argument without blanks.
    return {QStringLiteral("xdg-open"),
            {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)},
            {}};
}

FileManagerCommand selectingCommand(const QString& filePath, Desktop desktop) {
    if (desktop != Desktop::Windows || filePath.isEmpty())
        return {};
    const QString path = QString(filePath).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // For "C:/a, b/c.txt" the command line is /select,"C:\a, b\c.txt": the first comma ends the
    // switch, the second is kept by the quotation marks. The argument list says the same for a
    // starter that does not use the command line.
    return {QStringLiteral("explorer.exe"),
            {QStringLiteral("/select,"), path},
            QStringLiteral("/select,\"%1\"").arg(path)};
}

namespace {

// Starts the file manager; when it cannot be started, the user learns which
// folder was not opened and why, instead of waiting for a window that never comes.
void start(QWidget* parent, const FileManagerCommand& command, const QString& folder) {
    QString whyNot;
    if (interaction().startDetached(command.program, command.arguments, &whyNot,
                                    command.windowsCommandLine))
        return;
    interaction().notice(parent,
                         QStringLiteral("无法打开文件夹 %1：\n无法启动文件管理器 %2（%3）。")
                             .arg(QDir::toNativeSeparators(folder), command.program, whyNot));
}

} // namespace

void openInFileManager(QWidget* parent, const QString& folder) {
    const FileManagerCommand command = fileManagerCommand(folder);
    if (!command.program.isEmpty())
        start(parent, command, folder);
}

void showInFileManager(QWidget* parent, const QString& folder, const QString& name) {
    // QDir("") is the working folder: an empty folder never names a file.
    const QString file =
        folder.isEmpty() || name.isEmpty() ? QString() : QDir(folder).filePath(name);
    const QFileInfo entry(file);
    // exists() follows a symbolic link and is false when its target is gone; the link is still an
    // entry that can be selected, hence the second test.
    if (!file.isEmpty() && (entry.exists() || entry.isSymLink())) {
        // An empty program means that this desktop has no selecting command, so the desktop is
        // asked through showItem instead.
        if (const FileManagerCommand command = selectingCommand(file); !command.program.isEmpty()) {
            start(parent, command, folder);
            return;
        }
        if (interaction().showItem(file))
            return;
    }
    // Reached when the entry is gone, a name is empty or showItem reports false. An empty folder
    // still opens Explorer on Windows and does nothing elsewhere.
    openInFileManager(parent, folder);
}

namespace {

// The one of `paths` the user picks (at once when there is one), or -1.
int onePath(QWidget* parent, const QString& title, const QString& question,
            const QStringList& paths) {
    // No dialog for zero or one path: the answer is -1 or 0 at once.
    if (paths.size() < 2)
        return paths.isEmpty() ? -1 : 0;
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    // `shown` keeps the order of `paths`, so the index that comes back fits the caller's list.
    return interaction().choosePath(parent, title, question, shown);
}

} // namespace

void showInOneOf(QWidget* parent, const QStringList& folders, const QStringList& names,
                 const QString& question) {
    // The index chosen among the folders is used for both lists, so `names` needs an entry for
    // each folder, in the same order.
    const int chosen = onePath(parent, QStringLiteral("打开文件位置"), question, folders);
    if (chosen >= 0)
        showInFileManager(parent, folders.at(chosen), names.at(chosen));
}

void openFileIn(QWidget* parent, const QString& folder, const QString& name) {
    const QString file = folder.isEmpty() || name.isEmpty() ? QString() : QDir(folder).filePath(name);
    // With no full path to show, the notice falls back to the bare name.
    const QString shown = QDir::toNativeSeparators(file.isEmpty() ? name : file);
    // Checked right before opening, as the record of places may be older than the disk. isFile()
    // is false for a folder, which is refused here too.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        interaction().notice(parent, QStringLiteral("无法打开文件 %1：它不在那里了，"
                                                    "或者不是文件。")
                                         .arg(shown));
        return;
    }
    QString whyNot;
    if (!interaction().openFile(file, &whyNot))
        interaction().notice(parent, QStringLiteral("无法打开文件 %1（%2）。").arg(shown, whyNot));
}

void openFileInOneOf(QWidget* parent, const QStringList& folders, const QString& name,
                     const QString& question) {
    QStringList files;
    for (const QString& folder : folders)
        files << QDir(folder).filePath(name);
    const int chosen = onePath(parent, QStringLiteral("打开文件"), question, files);
    if (chosen >= 0)
        openFileIn(parent, folders.at(chosen), name);
}
