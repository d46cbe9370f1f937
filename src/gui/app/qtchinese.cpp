/*
 * Installs the built-in qtbase translation once; a later call finds the static translator filled
 * and does nothing.
 */
#include "qtchinese.h"

#include <QCoreApplication>
#include <QTranslator>

void installQtChineseTranslation() {
    Q_INIT_RESOURCE(qttranslations);
    static QTranslator qtbase;
    if (qtbase.isEmpty() && qtbase.load(QStringLiteral(":/translations/qtbase_zh_CN.qm")))
        QCoreApplication::installTranslator(&qtbase);
}
