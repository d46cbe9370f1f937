// Stands in for the system file manager in tests: writes the arguments it was
// started with, one per line in UTF-8, to the file that
// QUORVEL_RECORD_ARGUMENTS names, and ends.

#include <QCoreApplication>
#include <QFile>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QFile record(QString::fromLocal8Bit(qgetenv("QUORVEL_RECORD_ARGUMENTS")));
    if (!record.open(QIODevice::WriteOnly))
        return 1;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        record.write(argument.toUtf8() + '\n');
    return record.flush() ? 0 : 1;
}
