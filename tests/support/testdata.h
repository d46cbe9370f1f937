#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A program folder of its own for one test: appPaths() point into it for as
// long as the object lives.
class TestProgramFolder {
public:
    TestProgramFolder();
    explicit TestProgramFolder(const QByteArray& data); // data.json holding `data`

    QString path() const { return dir_.path(); }
    QString jsonPath() const;
    QString filePath(const QString& relative) const;

    void writeData(const QByteArray& text) const; // data.json, bytes as given
    QByteArray readData() const;                  // data.json, bytes as they are
    QByteArray readFile(const QString& relative) const;
    void removeData() const;
    // What else is in the folder: temporary files left behind, say. The lock
    // file data.json.lock is kept by design and not counted.
    QStringList otherEntries() const;

private:
    QTemporaryDir dir_;
};

// The entries of a folder, hidden ones and pipes included, but `except` and
// its lock file.
QStringList otherEntriesOf(const QString& folder,
                           const QString& except = QStringLiteral("data.json"));

// Python's json.dumps (default options) of the JSON file at `path`, as bytes;
// empty when python3 is not available.
QByteArray pythonDumps(const QString& path);
// Whether this is a Windows program run by Wine on another system.
bool runningUnderWine();
// Whether python3 can be started here (not under Wine, for one).
bool pythonAvailable();
// Runs python3 with a script and arguments; returns standard output, or empty.
QByteArray runPython(const QString& script, const QStringList& arguments = {});

// A database in the text form the program writes: `tags` in mark_all, each
// mapping to an empty list in mark, file_all empty, and the given tag lists
// of files.
QByteArray databaseWith(const QStringList& tags,
                        const QList<QPair<QString, QStringList>>& files = {});
