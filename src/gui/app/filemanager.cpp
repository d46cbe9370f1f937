#include "filemanager.h"

#include "interaction.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

FileManagerCommand fileManagerCommand(const QString& folder, Desktop desktop) {
    if (desktop == Desktop::Windows) {
        FileManagerCommand command{QStringLiteral("explorer.exe"), {}};
        if (!folder.isEmpty())
            command.arguments << QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\'));
        return command;
    }
    if (folder.isEmpty())
        return {};
    return {QStringLiteral("xdg-open"), {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)}};
}

FileManagerCommand selectingCommand(const QString& filePath, Desktop desktop) {
    if (desktop != Desktop::Windows || filePath.isEmpty())
        return {};
    return {QStringLiteral("explorer.exe"),
            {QStringLiteral("/select,"),
             QString(filePath).replace(QLatin1Char('/'), QLatin1Char('\\'))}};
}

void openInFileManager(const QString& folder) {
    const FileManagerCommand command = fileManagerCommand(folder);
    if (!command.program.isEmpty())
        interaction().startDetached(command.program, command.arguments);
}

void showInFileManager(const QString& folder, const QString& name) {
    // QDir("") is the working folder: an empty folder never names a file.
    const QString file =
        folder.isEmpty() || name.isEmpty() ? QString() : QDir(folder).filePath(name);
    const QFileInfo entry(file);
    if (!file.isEmpty() && (entry.exists() || entry.isSymLink())) {
        if (const FileManagerCommand command = selectingCommand(file); !command.program.isEmpty()) {
            interaction().startDetached(command.program, command.arguments);
            return;
        }
        if (interaction().showItem(file))
            return;
    }
    openInFileManager(folder);
}
