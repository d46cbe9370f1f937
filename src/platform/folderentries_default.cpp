/*
 * Lists a folder through QDir, giving each name as UTF-8.
 */
#include "folderentries.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>

void forEachFolderEntry(const QString& folder,
                        const std::function<void(std::string_view utf8Name)>& take) {
    // Without System, broken links would be missing.
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        const QByteArray utf8 = name.toUtf8();
        // The view dies with utf8 each pass; take must copy what it keeps.
        take(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    }
}
