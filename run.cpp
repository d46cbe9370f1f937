// Quorvel: attach tags to files and find them again by their tags.

#include "application.h"
#include "apppaths.h"
#include "commonhelper.h"
#include "failure.h"
#include "qtchinese.h"
#include "select_window.h"
#include "startupcheck.h"

#include <QIcon>

int main(int argc, char* argv[]) {
    Application::scaleWithSystem();
    Application app(argc, argv);
    installQtChineseTranslation();
    // The folder of the running program file itself (symbolic links resolved),
    // whatever the current folder or the way it was started.
    setAppPaths(AppPaths::forFolder(QCoreApplication::applicationDirPath()));

    select_window window;
    try {
        app.setStyleSheet(CommonHelper::readQss(appPaths().cfgpath));
    } catch (const StyleSheetError&) {
        // Without its default style sheet the program still works, in Qt's own look.
    }
    app.setWindowIcon(QIcon(appPaths().icon_path));

    if (const auto exitCode = checkDataFileAtStartup(&window))
        return *exitCode;

    for (QAction* action : {window.action1, window.action2, window.action3})
        QObject::connect(action, &QAction::triggered, &app, &Application::_slot_setStyle);

    window.show();
    return app.exec();
}
