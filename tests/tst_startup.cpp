/*
 * Runs a Qt test object without test slots, so a pass shows only that the program starts and
 * exits.
 */
#include <QtTest>

class Test : public QObject {
    Q_OBJECT
};

QTEST_MAIN(Test)
#include "tst_startup.moc"
