/*
 * Turns on display scaling before the application object exists, and swaps the one style sheet
 * that all windows share. The slot takes the skin from the object name of its sender, start-up
 * from the remembered choice, and both go through applySkin.
 */
#include "application.h"

#include "apppaths.h"
#include "commonhelper.h"
#include "failure.h"
#include "failurenotice.h"
#include "interaction.h"
#include "remembered.h"
#include "skins.h"

void Application::scaleWithSystem() {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::_slot_setStyle() {
    const QString action = sender() ? sender()->objectName() : QString();
    // Remembered only once applied, so a choice that failed is not tried again at the next start.
    if (applySkin(action))
        remembered::setSkin(action);
}

void Application::applyRememberedSkin() {
    if (const QString skin = remembered::skin(); !skin.isEmpty() && skin != QLatin1String("action1"))
        applySkin(skin);
}

bool Application::applySkin(const QString& action) {
    // All three sheets are obtained before anything changes, so a failure
    // leaves the current look in force.
    QString white;
    // The default sheet is read even for a dark skin, so when it cannot be read no skin is
    // switched.
    try {
        white = CommonHelper::readQss(appPaths().cfgpath);
    } catch (const StyleSheetError& error) {
        noticeFailure(activeWindow(), QStringLiteral("无法读取默认皮肤，界面保持不变。"), error);
        return false;
    }
    const QString dark = darkStyleSheet();
    const QString grayDark = grayDarkStyleSheet();

    setStyleSheet(QString());
    // Drops the six letters of "action": "action2" gives "2", the dark sheet.
    const QString choice = action.mid(6);
    if (choice == QLatin1String("1"))
        setStyleSheet(white);
    else if (choice == QLatin1String("2"))
        setStyleSheet(dark);
    else if (choice == QLatin1String("3"))
        setStyleSheet(grayDark);
    return true;
}
