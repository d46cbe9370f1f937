/*
 * Turns on high-DPI scaling and switches the style sheet of the whole application. The signal of a
 * skin action reaches the slot, which gathers the sheets, clears the one in force and sets the one
 * that the sender's name selects. A default sheet that cannot be read ends the slot with a notice
 * instead.
 */
#include "application.h"

#include "apppaths.h"
#include "commonhelper.h"
#include "failure.h"
#include "failurenotice.h"
#include "interaction.h"
#include "skins.h"

void Application::scaleWithSystem() {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::_slot_setStyle() {
    // All three sheets are obtained before anything changes, so a failure
    // leaves the current look in force.
    QString white;
    try {
        white = CommonHelper::readQss(appPaths().cfgpath);
    } catch (const StyleSheetError& error) {
        noticeFailure(activeWindow(), QStringLiteral("无法读取默认皮肤，界面保持不变。"), error);
        return;
    }
    const QString dark = darkStyleSheet();
    const QString grayDark = grayDarkStyleSheet();

    setStyleSheet(QString());
    // mid(6) drops the letters of "action", so "action2" gives "2". Without a sender, or with
    // another ending, no branch matches and the sheet stays cleared.
    const QString choice = sender() ? sender()->objectName().mid(6) : QString();
    if (choice == QLatin1String("1"))
        setStyleSheet(white);
    else if (choice == QLatin1String("2"))
        setStyleSheet(dark);
    else if (choice == QLatin1String("3"))
        setStyleSheet(grayDark);
}
