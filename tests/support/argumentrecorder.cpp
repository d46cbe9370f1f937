// Stands in for the system file manager in tests: writes the arguments it was
// started with, one per line in UTF-8, to the file that
// QUORVEL_RECORD_ARGUMENTS names, and ends. On Windows it also writes its
// command line as it came, which Explorer reads itself, to that name with
// ".commandline" added.

#include <QCoreApplication>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QString recordPath = QString::fromLocal8Bit(qgetenv("QUORVEL_RECORD_ARGUMENTS"));
#ifdef Q_OS_WIN
    QFile commandLine(recordPath + QStringLiteral(".commandline"));
    if (!commandLine.open(QIODevice::WriteOnly) ||
        commandLine.write(QString::fromWCharArray(GetCommandLineW()).toUtf8()) < 0 ||
        !commandLine.flush())
        return 1;
    commandLine.close();
#endif
    QFile record(recordPath);
    if (!record.open(QIODevice::WriteOnly))
        return 1;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        record.write(argument.toUtf8() + '\n');
    return record.flush() ? 0 : 1;
}
