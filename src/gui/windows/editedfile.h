#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QHash>

// A file the editor changes: its name, which is its key in `file`, and the
// folder it was found in.
struct EditedFile {
    QString name;
    QString folder;
    bool operator==(const EditedFile& other) const {
        return name == other.name && folder == other.folder;
    }
};
inline uint qHash(const EditedFile& file, uint seed = 0) {
    return qHash(file.name, seed) ^ qHash(file.folder, seed + 1);
}

// Files to edit, each once in the order given, and their names, each once:
// a name found in two folders is one file of the database.
struct EditedFiles {
    QList<EditedFile> files;
    QStringList names;
    static EditedFiles of(const QList<EditedFile>& files);
};
