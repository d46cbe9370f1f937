#include "folderentries.h"

#include <QFile>
#include <cstring>
#include <dirent.h>

// The names straight from readdir: a folder of a million entries is listed
// without looking at each entry's type, which the folder window does not need.
QStringList folderEntryNames(const QString& folder) {
    QStringList names;
    DIR* stream = opendir(QFile::encodeName(folder).constData());
    if (!stream)
        return names;
    while (const dirent* entry = readdir(stream)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        names.append(QFile::decodeName(name));
    }
    closedir(stream);
    return names;
}
