// Quorvel: attach tags to files and find them again by their tags.
//
//   quorvel              the main window
//   quorvel PATH...      the file tag editor for those files and folders
//
// One Quorvel runs per data file: a later start hands its paths (or, without
// any, the wish to see the main window) to the running one and ends.

#include "application.h"
#include "apppaths.h"
#include "arrivingfiles.h"
#include "commonhelper.h"
#include "failure.h"
#include "interaction.h"
#include "qtchinese.h"
#include "remembered.h"
#include "select_window.h"
#include "singleinstance.h"
#include "startupcheck.h"
#include "tagstore.h"

#include <QDir>
#include <QIcon>

int main(int argc, char* argv[]) {
    Application::scaleWithSystem();
    Application app(argc, argv);
    installQtChineseTranslation();
    // The folder of the running program file itself (symbolic links resolved),
    // whatever the current folder or the way it was started.
    setAppPaths(AppPaths::forFolder(QCoreApplication::applicationDirPath()));
    // Relative paths mean this start's working folder, not the running one's.
    const QStringList paths =
        ArrivingFiles::absolutePaths(app.arguments().mid(1), QDir::currentPath());

    SingleInstance instance(appPaths().json_path);
    if (instance.role() == SingleInstance::Role::Second && instance.handOver(paths))
        return 0;
    // Told once the window is there: this start runs by itself.
    QString alone;
    if (instance.role() == SingleInstance::Role::Alone)
        alone = QStringLiteral("这次启动无法与其他 Quorvel 共用窗口，将单独运行：%1")
                    .arg(instance.problem());
    else if (instance.role() == SingleInstance::Role::Second)
        alone = QStringLiteral("无法把这次启动交给正在运行的 Quorvel，将单独运行。");

    select_window window;
    ArrivingFiles arrivals(&window);
    QObject::connect(&instance, &SingleInstance::received, &arrivals, &ArrivingFiles::arrive);
    QObject::connect(&window, &select_window::filesDropped, &arrivals, &ArrivingFiles::arrive);
    try {
        app.setStyleSheet(CommonHelper::readQss(appPaths().cfgpath));
    } catch (const StyleSheetError&) {
        // Without its default style sheet the program still works, in Qt's own look.
    }
    app.applyRememberedSkin();
    app.setWindowIcon(QIcon(appPaths().icon_path));

    for (QAction* action : {window.action1, window.action2, window.action3})
        QObject::connect(action, &QAction::triggered, &app, &Application::_slot_setStyle);

    // The main window is painted first; data.json is checked meanwhile, off
    // its thread, and a file that cannot be used is asked about right after.
    if (paths.isEmpty())
        remembered::showWhereItWas(&window);
    checkDataFileInTheBackground(&window, [&](std::optional<int> exitCode) {
        if (exitCode) {
            QCoreApplication::exit(*exitCode);
            return;
        }
        // The windows keep data.json in memory: loaded now, in the background.
        TagStore::ofProgram().keepBetweenCalls();
        if (!paths.isEmpty())
            arrivals.arrive(paths);
        if (!alone.isEmpty())
            interaction().notice(&window, alone);
        arrivals.start();
    });
    return app.exec();
}
