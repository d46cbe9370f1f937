/*
 * Gives a test its own program folder and the means to fill and inspect it. A TestProgramFolder
 * points appPaths() into a temporary folder that goes away with the object, so it must exist
 * before code that looks up data.json. The free functions list leftovers, run python3 as an
 * independent reader of the JSON, and build database texts.
 */
#include "testdata.h"

#include "apppaths.h"
#include "dbaccess.h"
#include "jsontext.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

TestProgramFolder::TestProgramFolder() {
    QVERIFY2(dir_.isValid(), "cannot create a temporary folder");
    setAppPaths(AppPaths::forFolder(dir_.path()));
}

// Delegates first, so that the folder exists before data.json is written.
TestProgramFolder::TestProgramFolder(const QByteArray& data) : TestProgramFolder() {
    writeData(data);
}

QString TestProgramFolder::jsonPath() const {
    return dir_.filePath(QStringLiteral("data.json"));
}

QString TestProgramFolder::filePath(const QString& relative) const {
    return dir_.filePath(relative);
}

void TestProgramFolder::writeData(const QByteArray& text) const {
    QFile file(jsonPath());
    // A failure here leaves this function alone; the calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray TestProgramFolder::readData() const {
    return readFile(QStringLiteral("data.json"));
}

QByteArray TestProgramFolder::readFile(const QString& relative) const {
    QFile file(filePath(relative));
    // A missing or unreadable file therefore looks the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList TestProgramFolder::otherEntries() const {
    return otherEntriesOf(path());
}

QStringList otherEntriesOf(const QString& folder, const QString& except) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(except);
    // Its lock file stays, made once and kept.
    names.removeAll(except + QStringLiteral(".lock"));
    return names;
}

void TestProgramFolder::removeData() const {
    QFile::remove(jsonPath());
}

bool runningUnderWine() {
#ifdef Q_OS_WIN
    // Wine adds wine_get_version to its ntdll; Windows itself has no such export.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

bool pythonAvailable() {
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("--version")});
    return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit &&
           python.exitCode() == 0;
}

QByteArray runPython(const QString& script, const QStringList& arguments) {
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    // A script that fails, hangs for two minutes or cannot start gives empty bytes, the same as
    // one that prints nothing.
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return {};
    return python.readAllStandardOutput();
}

QByteArray pythonDumps(const QString& path) {
    return runPython(
        QStringLiteral("import json,sys\n"
                       "with open(sys.argv[1], encoding='utf-8') as f: d = json.load(f)\n"
                       "sys.stdout.write(json.dumps(d))\n"),
        {path});
}

// For the tag a and a file f tagged a, this gives mark_all [a], mark {a: []} and file {f: [a]}.
// The lists in mark stay empty even for tags that files carry.
QByteArray databaseWith(const QStringList& tags, const QList<QPair<QString, QStringList>>& files) {
    boost::json::object root;
    root["mark_all"] = dbaccess::toArray(tags, {});
    root["file_all"] = boost::json::array();
    boost::json::object mark;
    for (const QString& tag : tags)
        mark[tag.toStdString()] = boost::json::array();
    root["mark"] = std::move(mark);
    boost::json::object fileMap;
    for (const auto& file : files)
        fileMap[file.first.toStdString()] = dbaccess::toArray(file.second, {});
    root["file"] = std::move(fileMap);
    return QByteArray::fromStdString(serialise(root));
}
