// Becomes the running Quorvel of the data file named by its argument, says
// "running" on standard output, and answers later starts until it is
// killed: a run that crashes leaves its channel behind.

#include "singleinstance.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const SingleInstance instance(QCoreApplication::arguments().value(1));
    if (instance.role() != SingleInstance::Role::First)
        return 1;
    std::fputs("running\n", stdout);
    std::fflush(stdout);
    return application.exec();
}
