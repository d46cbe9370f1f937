/*
 * Works out the command that shows a folder on the given desktop, then starts it detached; an
 * empty program name means there is nothing to start.
 */
#include "filemanager.h"

#include "interaction.h"

#include <QUrl>

FileManagerCommand fileManagerCommand(const QString& folder, Desktop desktop) {
    if (desktop == Desktop::Windows) {
        FileManagerCommand command{QStringLiteral("explorer.exe"), {}};
        // C:/a/b is passed as C:\a\b; with no folder, explorer.exe starts without arguments.
        if (!folder.isEmpty())
            command.arguments << QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\'));
        return command;
    }
    if (folder.isEmpty())
        return {};
    return {QStringLiteral("xdg-open"), {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)}};
}

void openInFileManager(const QString& folder) {
    const FileManagerCommand command = fileManagerCommand(folder);
    if (!command.program.isEmpty())
        interaction().startDetached(command.program, command.arguments);
}
