/*
 * Starts xdg-open as a detached process that outlives this one; success means only that the opener
 * itself was started.
 */
#include "openfile.h"

#include <QProcess>
#include <QUrl>

bool openWithDesktop(const QString& filePath, QString* whyNot) {
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)});
    if (opener.startDetached())
        return true;
    *whyNot = opener.errorString();
    return false;
}
