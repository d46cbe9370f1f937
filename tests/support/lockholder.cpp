// Takes the lock of the data file named by its argument, says "locked" on
// standard output, and holds it until it is killed: a writer that hangs or
// crashes in the middle of a change.

#include "datafilelock.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const DataFileLock lock(QCoreApplication::arguments().value(1));
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}
