// The main window: its form, the one dialog it holds, and the skin menu.

#include "add_window.h"
#include "application.h"
#include "commonhelper.h"
#include "edit_file_window.h"
#include "edit_window.h"
#include "filecounts.h"
#include "interaction.h"
#include "pathchoice.h"
#include "qtchinese.h"
#include "recordinginteraction.h"
#include "remembered.h"
#include "search_window.h"
#include "select_window.h"
#include "skins.h"
#include "startupcheck.h"
#include "storecall.h"
#include "tagstore.h"
#include "testdata.h"
#include "views.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The three skins' sheets, by the names the menu gives them.
QString skinSheet(const QString& skin) {
    if (skin == QLatin1String("dark"))
        return darkStyleSheet();
    if (skin == QLatin1String("graydark"))
        return grayDarkStyleSheet();
    return CommonHelper::readQss(QStringLiteral(DEPLOYED_QSS_DIR "/qss.css"));
}

// As the skin menu does it: the sheet before is cleared first (Qt can fall
// over replacing one application sheet by another directly).
void useSkin(const QString& skin) {
    qApp->setStyleSheet(QString());
    qApp->setStyleSheet(skinSheet(skin));
}

void addSkinRows() {
    QTest::addColumn<QString>("skin");
    for (const char* skin : {"white", "dark", "graydark"})
        QTest::newRow(skin) << skin;
}

// Runs `answer` on the modal box that `open` shows, once it is shown. The
// box is looked for at every turn of the events, not waited for from the
// first one: `open` may run events while it waits for work of its own (the
// start-up check does), and a wait begun there would hold that work's end,
// and so the box, back until it gave up.
void whileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& answer) {
    QTimer look;
    look.setInterval(10);
    bool answered = false;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* const box = QApplication::activeModalWidget();
        if (answered || !box || !box->isVisible())
            return;
        answered = true;
        look.stop();
        if (QTest::qWaitForWindowExposed(box))
            answer(box);
        if (QApplication::activeModalWidget() == box)
            box->close(); // never left open, whatever failed
    });
    look.start();
    open();
    look.stop();
}

// The texts of a menu's entries, "-" for a separator.
QStringList menuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

#ifdef Q_OS_WIN
// Opens `menu` from the window's menu bar and clicks `item` in it, as a person does.
void clickMenuItem(QMainWindow& window, QMenu* menu, QAction* item) {
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QRect area = menu->actionGeometry(item);
    QVERIFY(!area.isEmpty());
    QTest::mouseClick(menu, Qt::LeftButton, {}, area.center());
    QTRY_VERIFY(!menu->isVisible());
}

// A string value under HKEY_CURRENT_USER; null when missing.
QString userRegistryString(const QString& key) {
    wchar_t text[2048] = {};
    DWORD bytes = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, key.toStdWString().c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                     text, &bytes) != ERROR_SUCCESS)
        return QString();
    return QString::fromWCharArray(text);
}
#endif

// Saves a picture of `window` to the folder named by QUORVEL_SCREENSHOTS.
void screenshot(QWidget* window, const QString& name) {
    if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS"); !folder.isEmpty())
        window->grab().save(QStringLiteral("%1/%2.png").arg(folder, name));
}

// The main window shown, on a database of the one tag "a", and its folder
// window listing a folder that holds x.txt, as the user chose it.
struct FolderWindowOnX {
    FolderWindowOnX() {
        folder.writeData(R"({"mark_all": ["a"], "file_all": [], "mark": {"a": []}, "file": {}})");
        QFile(QDir(entries.path()).filePath("x.txt")).open(QIODevice::WriteOnly);
        boxes.folderAnswers << entries.path();
        main.show();
        if (!QTest::qWaitForWindowExposed(&main))
            return;
        QTest::mouseClick(main.pushButton_2, Qt::LeftButton);
        folderWindow = qobject_cast<edit_window*>(main.form.data());
        if (folderWindow)
            QTest::mouseClick(folderWindow->pushButton, Qt::LeftButton);
    }
    TestProgramFolder folder;
    RecordingInteraction boxes;
    QTemporaryDir entries;
    select_window main;
    QPointer<edit_window> folderWindow;
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void undoAndRedoFromTheMenuAndKeys();
    void formIsLaidOut();
    void holdsOneDialogAtATime();
    void aHeldLockFreezesNothingAndCanBeLeft();
    void everyWindowSeesAnOutsideChange();
    void filtersMarksAndCountsInEverySkin_data();
    void filtersMarksAndCountsInEverySkin();
    void tagWindowLeavesTheFolderWindowAndItsEditor();
    void failedSearchWindowKeepsTheHeldOne();
    void skinChoiceRestylesEveryWindow();
    void whiteRereadsTheEditedStyleSheet();
    void unreadableDefaultSheetKeepsTheLook();
    void deployedIconAndSheetLoad();
    void qtOwnTextsInChinese();
    void dialogsFitTheScreen();
    void closingEndsTheProgramWithItsDialogs();
    void currentRowShowsInEverySkin_data();
    void currentRowShowsInEverySkin();
    void startUpBoxIsCentred();
    void newBoxesInEverySkin_data();
    void newBoxesInEverySkin();
    void explorerItemsOnlyOnWindows();
    void explorerItemsAddAndRemove();
    void restoreBackupFromTheMenu();
    void skinAndPlacesAreRemembered();
    void unusableSettingsChangeNothing_data();
    void unusableSettingsChangeNothing();

private:
    static void choose(QAction* action) {
        // The skin actions are connected to the application at start-up.
        QObject::connect(action, &QAction::triggered, static_cast<Application*>(qApp),
                         &Application::_slot_setStyle, Qt::UniqueConnection);
        action->trigger();
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

void TestMainWindow::formIsLaidOut() {
    select_window window;
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvel Beta"));
    QCOMPARE(window.size(), QSize(455, 381));
    QCOMPARE(window.groupBox->title(), QStringLiteral("功能"));
    // Top to bottom: 查询, 编辑文件标签, 自定义标签.
    const QList<QPushButton*> rows = {window.pushButton, window.pushButton_2, window.pushButton_3};
    const QStringList texts = {QStringLiteral("查询"), QStringLiteral("编辑文件标签"),
                               QStringLiteral("自定义标签")};
    for (int row = 0; row < rows.size(); ++row) {
        int r, c, rs, cs;
        window.gridLayout_2->getItemPosition(window.gridLayout_2->indexOf(rows[row]), &r, &c, &rs,
                                             &cs);
        QCOMPARE(r, row);
        QCOMPARE(rows[row]->text(), texts[row]);
    }
    QCOMPARE(window.menu->title(), QStringLiteral("皮肤"));
    const QList<QAction*> entries = window.menu->actions();
    QCOMPARE(entries.size(), 4);
    QVERIFY(entries[0]->isSeparator());
    QCOMPARE(entries[1]->text(), QStringLiteral("White"));
    QCOMPARE(entries[2]->text(), QStringLiteral("Dark"));
    QCOMPARE(entries[3]->text(), QStringLiteral("GrayDark"));
    QCOMPARE(window.form.data(), nullptr);
}

void TestMainWindow::holdsOneDialogAtATime() {
    TestProgramFolder folder;
    folder.writeData(R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})");
    RecordingInteraction boxes;
    select_window window;

    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    QPointer<QDialog> tags = window.form.data();
    QVERIFY(qobject_cast<add_window*>(tags));
    QVERIFY(tags->isVisible());

    // The same button while it is open: the same window, brought forward.
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    QCOMPARE(window.form.data(), tags.data());

    // Each kind beside the others.
    QTest::mouseClick(window.pushButton_2, Qt::LeftButton);
    QPointer<QDialog> listing = window.form.data();
    QVERIFY(qobject_cast<edit_window*>(listing));
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
    QVERIFY(qobject_cast<search_window*>(window.form.data()));
    for (QDialog* open : {tags.data(), listing.data(), window.form.data()})
        QVERIFY(open && open->isVisible());

    // One closed is opened afresh.
    tags->close();
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    QVERIFY(tags.isNull());
    QVERIFY(qobject_cast<add_window*>(window.form.data()));
    QVERIFY(window.form->isVisible());
    QVERIFY(boxes.notices.isEmpty());
}

void TestMainWindow::failedSearchWindowKeepsTheHeldOne() {
    TestProgramFolder folder;
    folder.writeData(R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})");
    RecordingInteraction boxes;
    select_window window;
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    QPointer<QDialog> held = window.form.data();

    folder.removeData();
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
    QCOMPARE(boxes.notices, QStringList{QStringLiteral("请先自定义标签！")});
    QCOMPARE(window.form.data(), held.data());
    QVERIFY(held && held->isVisible());
}

void TestMainWindow::skinChoiceRestylesEveryWindow() {
    TestProgramFolder folder;
    writeFile(folder.filePath(QStringLiteral("Qss/qss.css")), "QWidget { color: #123456; }");
    folder.writeData(R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})");
    RecordingInteraction boxes;
    select_window window;
    QTest::mouseClick(window.pushButton_2, Qt::LeftButton);
    QWidget* open = window.form.data();

    choose(window.action2);
    QCOMPARE(qApp->styleSheet(), darkStyleSheet());
    QVERIFY(!darkStyleSheet().isEmpty());
    // The sheet is the application's: an open dialog shows it at once.
    QVERIFY(open->palette().color(QPalette::Window).lightness() < 100);
    choose(window.action3);
    QCOMPARE(qApp->styleSheet(), grayDarkStyleSheet());
    QVERIFY(darkStyleSheet() != grayDarkStyleSheet());
    choose(window.action3); // the same again: the same look
    QCOMPARE(qApp->styleSheet(), grayDarkStyleSheet());
    choose(window.action1);
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QWidget { color: #123456; }"));
    QCOMPARE(open->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    QVERIFY(boxes.notices.isEmpty());
}

void TestMainWindow::whiteRereadsTheEditedStyleSheet() {
    TestProgramFolder folder;
    const QString sheet = folder.filePath(QStringLiteral("Qss/qss.css"));
    writeFile(sheet, "QLabel { color: red; }");
    RecordingInteraction boxes;
    select_window window;
    choose(window.action1);
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel { color: red; }"));
    writeFile(sheet, "QLabel { color: blue; } /* \xe6\xa0\x87 */");
    choose(window.action1);
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel { color: blue; } /* 标 */"));
}

void TestMainWindow::unreadableDefaultSheetKeepsTheLook() {
    TestProgramFolder folder;
    const QString sheet = folder.filePath(QStringLiteral("Qss/qss.css"));
    writeFile(sheet, "QLabel {}");
    RecordingInteraction boxes;
    select_window window;
    choose(window.action2);
    const QString dark = qApp->styleSheet();
    QVERIFY(QFile::remove(sheet));

    for (QAction* action : {window.action1, window.action2, window.action3}) {
        choose(action); // Qss/qss.css is missing: no choice changes the look
        QCOMPARE(qApp->styleSheet(), dark);
    }
    QCOMPARE(boxes.notices.size(), 3);
    QVERIFY(boxes.notices[0].contains(QDir::toNativeSeparators(folder.filePath("Qss/qss.css"))));

    writeFile(folder.filePath(QStringLiteral("Qss/qss.css")), "QLabel {}\xff");
    choose(window.action1);
    QCOMPARE(qApp->styleSheet(), dark);
    QVERIFY(boxes.notices.last().contains(QStringLiteral("UTF-8")));
}

void TestMainWindow::deployedIconAndSheetLoad() {
    // What the program folder ships: an icon Qt can read at every size, and a
    // default style sheet that reads as strict UTF-8, its template filled in.
    const QIcon icon(QStringLiteral(DEPLOYED_QSS_DIR "/icon/tag.ico"));
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
    const QString sheet = CommonHelper::readQss(QStringLiteral(DEPLOYED_QSS_DIR "/qss.css"));
    QVERIFY(sheet.contains(QStringLiteral("QPushButton")));
    QVERIFY2(!sheet.contains(QLatin1Char('@')), "a placeholder is left in the sheet");
}

// Qt's own buttons and the folder chooser speak Chinese; the system's own
// texts stay exactly as written.
void TestMainWindow::qtOwnTextsInChinese() {
    installQtChineseTranslation();
    QMessageBox box(QMessageBox::Question, QStringLiteral("警告！"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));

    // The folder chooser's own labels (a real chooser would scan the disks).
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    QVERIFY2(!lookIn.contains(QLatin1String("Look")), qPrintable(lookIn));

    select_window main;
    main.retranslateUi(&main);
    QCOMPARE(main.pushButton->text(), QStringLiteral("查询"));
    QCOMPARE(main.pushButton_2->text(), QStringLiteral("编辑文件标签"));
}

// Each dialog opens at its form's size where the screen's available area
// allows, and otherwise wholly on the screen with every button inside it (the
// offscreen screen here is 800 × 600: smaller than every form but the tags').
void TestMainWindow::dialogsFitTheScreen() {
    TestProgramFolder folder;
    folder.writeData(R"({"mark_all": ["a"], "file_all": [], "mark": {"a": []}, "file": {}})");
    RecordingInteraction boxes;
    select_window main;
    // Shown, as a person sees it: a button never shown and polished may be
    // hit-tested against the bevel of a style sheet an earlier test left.
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const std::pair<QPushButton*, QSize> openers[] = {
        {main.pushButton, search_window().size()},
        {main.pushButton_2, edit_window().size()},
        {main.pushButton_3, add_window().size()},
    };
    for (const auto& [opener, formSize] : openers) {
        QTest::mouseClick(opener, Qt::LeftButton);
        QWidget* dialog = main.form.data();
        QVERIFY2(dialog && dialog->isVisible(), qPrintable(boxes.notices.join('|')));
        const QString title = dialog->windowTitle();
        QVERIFY2(area.contains(dialog->frameGeometry()), qPrintable(title));
        if (area.width() >= formSize.width() && area.height() >= formSize.height())
            QCOMPARE(dialog->size(), formSize);
        for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(dialog))
                continue;
            const QRect inDialog(button->mapTo(dialog, QPoint(0, 0)), button->size());
            QVERIFY2(dialog->rect().contains(inDialog), qPrintable(title + button->text()));
        }
    }
}

// Closing the main window closes the dialog it holds (and the editor that
// one holds), and with nothing left on screen the program ends.
void TestMainWindow::closingEndsTheProgramWithItsDialogs() {
    FolderWindowOnX listed;
    select_window& main = listed.main;
    QPointer<edit_window> folderWindow = listed.folderWindow;
    QVERIFY(folderWindow);
    QVERIFY(clickCell(folderWindow->tableWidget, cellWithText(folderWindow->tableWidget, "x.txt")));
    QTest::mouseClick(folderWindow->pushButton_2, Qt::LeftButton);
    QPointer<edit_file_window> editor = folderWindow->form.get();
    QVERIFY(editor && editor->isVisible());

    folderWindow->waitForRecording();

    QVERIFY(main.close()); // the title bar's close button
    QVERIFY(folderWindow.isNull());
    QVERIFY(editor.isNull());
    // The program's event loop ends when no window that ends it is on screen.
    for (const QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible() || !window->testAttribute(Qt::WA_QuitOnClose),
                 qPrintable(window->windowTitle()));
    QVERIFY(listed.boxes.notices.isEmpty());
}

void TestMainWindow::currentRowShowsInEverySkin_data() {
    addSkinRows();
}

// The row that Return and the buttons act on is drawn as such in each skin:
// the list looks otherwise with it than without it.
void TestMainWindow::currentRowShowsInEverySkin() {
    QFETCH(QString, skin);
    useSkin(skin);
    TestProgramFolder folder;
    folder.writeData(R"({"mark_all": ["a", "b"], "file_all": [], "mark": {"a": [], "b": []}, )"
                     R"("file": {}})");
    RecordingInteraction boxes;
    add_window window;
    QVERIFY(focusView(window.tableWidget));
    QCOMPARE(window.tableWidget->currentRow(), 0);
    const QImage shown = window.tableWidget->viewport()->grab().toImage();
    screenshot(&window, QStringLiteral("current-row-") + skin);
    window.tableWidget->setCurrentIndex(QModelIndex());
    const QImage without = window.tableWidget->viewport()->grab().toImage();
    qApp->setStyleSheet(QString());
    QVERIFY(shown != without);
}

// Start-up's question stands in the middle of the screen, not in the corner
// of the main window that is not shown yet.
void TestMainWindow::startUpBoxIsCentred() {
    TestProgramFolder folder;
    folder.writeData("{oops");
    setInteraction(nullptr); // the real boxes
    select_window main;      // built, not shown, as at start-up
    QRect box;
    QRect area;
    std::optional<int> exitCode;
    whileModal([&] { exitCode = checkDataFileAtStartup(&main); },
               [&](QWidget* shown) {
                   box = shown->frameGeometry();
                   area = shown->screen()->availableGeometry();
                   const QList<QPushButton*> buttons = shown->findChildren<QPushButton*>();
                   for (QPushButton* button : buttons)
                       if (button->text() == QStringLiteral("退出"))
                           QTest::mouseClick(button, Qt::LeftButton);
               });
    QCOMPARE(exitCode, std::optional<int>(1));
    QVERIFY(!box.isEmpty());
    // Qt places a box without a parent by the frame it expects the window
    // system to add, which on Windows is a few pixels from what it then gets;
    // the corner it stood in before is hundreds of pixels away.
    const QPoint offset = box.center() - area.center();
    QVERIFY2(qAbs(offset.x()) <= 16 && qAbs(offset.y()) <= 16,
             qPrintable(QStringLiteral("box at %1,%2 %3×%4 on %5×%6")
                            .arg(box.x())
                            .arg(box.y())
                            .arg(box.width())
                            .arg(box.height())
                            .arg(area.width())
                            .arg(area.height())));
    QCOMPARE(folder.readData(), QByteArray("{oops"));
}

void TestMainWindow::newBoxesInEverySkin_data() {
    addSkinRows();
}

// The real question of "删除" and the real list of folders, in each skin:
// both open, name what they act on, and are cancelled with Escape. With
// QUORVEL_SCREENSHOTS set, pictures of both are saved.
void TestMainWindow::newBoxesInEverySkin() {
    QFETCH(QString, skin);
    useSkin(skin);
    TestProgramFolder folder;
    const QByteArray data(R"({"mark_all": ["旅行", "工作"], "file_all": [], )"
                          R"("mark": {"旅行": [], "工作": []}, "file": {}})");
    folder.writeData(data);
    setInteraction(nullptr);
    add_window tags;
    QVERIFY(clickCell(tags.tableWidget, cellWithText(tags.tableWidget, QStringLiteral("旅行"))));
    QString asked;
    whileModal([&] { QTest::mouseClick(tags.pushButton_2, Qt::LeftButton); },
               [&](QWidget* box) {
                   if (auto* message = qobject_cast<QMessageBox*>(box))
                       asked = message->text();
                   screenshot(box, QStringLiteral("delete-question-") + skin);
                   QTest::keyClick(box, Qt::Key_Escape);
               });
    QVERIFY2(asked.contains(QStringLiteral("“旅行”")), qPrintable(asked));
    QCOMPARE(folder.readData(), data);

    const QStringList paths{
        QDir::toNativeSeparators(QStringLiteral("/home/user/照片/2024/夏天的旅行/海边/第一天")),
        QDir::toNativeSeparators(QStringLiteral("/home/user/Documents/") + QString(80, 'x') +
                                 QStringLiteral("/end")),
        QDir::toNativeSeparators(QStringLiteral("/media/usb/备份"))};
    int chosen = 0;
    QStringList offered;
    whileModal(
        [&] {
            chosen = interaction().choosePath(&tags, QStringLiteral("打开文件位置"),
                                              QStringLiteral("“海边.jpg”出现在以下文件夹中（最近"
                                                             "见到的在前），要打开哪一个？"),
                                              paths);
        },
        [&](QWidget* box) {
            if (auto* dialog = qobject_cast<PathChoiceDialog*>(box))
                offered = texts(dialog->list());
            screenshot(box, QStringLiteral("folder-choice-") + skin);
            QTest::keyClick(box, Qt::Key_Escape);
        });
    qApp->setStyleSheet(QString());
    QCOMPARE(offered, paths);
    QCOMPARE(chosen, -1);
}

// The two items of Explorer's menus stand in a menu of their own on
// Windows; on other systems they are nowhere to be seen or reached. The skin
// menu stays as it is.
void TestMainWindow::explorerItemsOnlyOnWindows() {
    select_window window;
    QCOMPARE(menuTexts(window.menu), QStringList({QStringLiteral("-"), QStringLiteral("White"),
                                                  QStringLiteral("Dark"),
                                                  QStringLiteral("GrayDark")}));
#ifdef Q_OS_WIN
    QVERIFY(window.explorerMenu);
    QCOMPARE(window.menuBar()->actions().size(), 3);
    QCOMPARE(window.explorerMenu->title(), QStringLiteral("资源管理器"));
    QCOMPARE(menuTexts(window.explorerMenu),
             QStringList({QStringLiteral("添加到资源管理器右键菜单和“发送到”"),
                          QStringLiteral("从资源管理器右键菜单和“发送到”移除")}));
    QVERIFY(window.action4->isCheckable());
#else
    QVERIFY(!window.explorerMenu);
    for (QAction* item : {window.action4, window.action5})
        QVERIFY2(item->associatedWidgets().isEmpty(), qPrintable(item->text()));
    QCOMPARE(window.menuBar()->actions().size(), 2);
#endif
}

// On Windows the two items add and remove the verb and the "Send to" shortcut
// for the running program, say so, and the first shows whether they are
// there; a failure names what failed and why. They change the user's own
// Explorer menus, so the test runs only in the throw-away prefix of Wine.
void TestMainWindow::explorerItemsAddAndRemove() {
#ifndef Q_OS_WIN
    QSKIP("Explorer's menus are Windows' own");
#else
    if (!runningUnderWine())
        QSKIP("changes this user's Explorer menus: run under Wine, in a prefix of its own");
    TestProgramFolder folder;
    folder.writeData(R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})");
    RecordingInteraction boxes;
    select_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString command = QStringLiteral(R"(Software\Classes\*\shell\Quorvel.EditTags\command)");
    const QString folderCommand =
        QStringLiteral(R"(Software\Classes\Directory\shell\Quorvel.EditTags\command)");
    const QString sendTo = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")) +
                           QStringLiteral("/Microsoft/Windows/SendTo");
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());

    clickMenuItem(window, window.explorerMenu, window.action5); // from whatever state the prefix is in
    QCOMPARE(boxes.notices.value(0), QStringLiteral("已从资源管理器右键菜单和“发送到”移除。"));
    QVERIFY(!window.action4->isChecked());
    QCOMPARE(userRegistryString(command), QString());

    clickMenuItem(window, window.explorerMenu, window.action4);
    QVERIFY2(boxes.notices.value(1).startsWith(QStringLiteral("已添加")),
             qPrintable(boxes.notices.value(1)));
    QVERIFY(boxes.notices.value(1).contains(QStringLiteral("显示更多选项")));
    QVERIFY(window.action4->isChecked());
    const QString expected = QLatin1Char('"') + program + QStringLiteral(R"(" "%1")");
    QCOMPARE(userRegistryString(command), expected);
    QCOMPARE(userRegistryString(folderCommand), expected);
    QVERIFY(QFileInfo(sendTo + QStringLiteral("/Quorvel.lnk")).isFile());

    // Opening the menu shows what is there now, whoever changed it.
    QVERIFY(QFile::remove(sendTo + QStringLiteral("/Quorvel.lnk")));
    QTest::mouseClick(window.menuBar(), Qt::LeftButton, {},
                      window.menuBar()->actionGeometry(window.explorerMenu->menuAction()).center());
    QVERIFY(QTest::qWaitForWindowExposed(window.explorerMenu));
    QVERIFY(!window.action4->isChecked());
    QTest::keyClick(window.explorerMenu, Qt::Key_Escape);
    QTRY_VERIFY(!window.explorerMenu->isVisible());

    // A folder where the shortcut should be: the user learns which shortcut
    // could not be made, and why.
    const QString blocker = sendTo + QStringLiteral("/Quorvel.lnk");
    QVERIFY(QDir().mkpath(blocker));
    clickMenuItem(window, window.explorerMenu, window.action4);
    QVERIFY(QDir().rmdir(blocker));
    const QString failure = boxes.notices.value(2);
    QVERIFY2(failure.startsWith(QStringLiteral("未能添加到资源管理器右键菜单和“发送到”。\n"
                                               "无法创建“发送到”快捷方式：")),
             qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("Quorvel.lnk：")), qPrintable(failure));
    QVERIFY(!window.action4->isChecked());

    clickMenuItem(window, window.explorerMenu, window.action5);
    QCOMPARE(boxes.notices.value(3), QStringLiteral("已从资源管理器右键菜单和“发送到”移除。"));
    QCOMPARE(userRegistryString(command), QString());
    QCOMPARE(userRegistryString(folderCommand), QString());
    QCOMPARE(boxes.notices.size(), 4);
#endif
}

// "编辑" → "恢复备份…" lists the backups, asks naming the time of the one
// chosen, puts it back, and the open windows show it; with none, it says so.
void TestMainWindow::restoreBackupFromTheMenu() {
    const QByteArray before = databaseWith({"a", "b", "c"}, {{"x.txt", {"b"}}});
    TestProgramFolder folder(before);
    RecordingInteraction boxes;
    select_window window;
    QCOMPARE(window.editMenu->title(), QStringLiteral("编辑"));
    QCOMPARE(menuTexts(window.editMenu),
             (QStringList{QStringLiteral("撤销"), QStringLiteral("重做"), "-",
                          QStringLiteral("恢复备份…")}));

    window.restoreAction->trigger();
    QCOMPARE(boxes.notices.size(), 1);
    QVERIFY2(boxes.notices[0].startsWith(QStringLiteral("还没有备份")), qPrintable(boxes.notices[0]));

    TagStore(folder.jsonPath()).deleteTags({"b"}); // from another program: a backup is kept
    const QByteArray deleted = folder.readData();
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton); // the tag window
    auto* tags = qobject_cast<add_window*>(window.form.data());
    QVERIFY(tags);
    QCOMPARE(texts(tags->tableWidget), (QStringList{"c", "a"}));

    boxes.notices.clear();
    boxes.choice = -1; // the list cancelled: nothing changes
    window.restoreAction->trigger();
    QCOMPARE(boxes.pathChoices.size(), 1);
    QCOMPARE(boxes.pathChoices[0].size(), 1);
    QVERIFY2(boxes.pathChoices[0][0].contains(QStringLiteral("3 个标签，1 个文件")),
             qPrintable(boxes.pathChoices[0][0]));
    QCOMPARE(folder.readData(), deleted);

    boxes.choice = 0;
    boxes.answerYes = true;
    window.restoreAction->trigger();
    const QString time = TagStore(folder.jsonPath()).backups().back().time;
    // The list's heading, twice, and the question.
    QCOMPARE(boxes.questions.size(), 3);
    QVERIFY2(boxes.questions[2].contains(time), qPrintable(boxes.questions[2]));
    QCOMPARE(folder.readData(), before);
    QCOMPARE(texts(tags->tableWidget), (QStringList{"c", "b", "a"}));
    QCOMPARE(boxes.notices, QStringList{QStringLiteral("已恢复 %1 的备份。").arg(time)});
}

// The skin chosen, a window moved and the folder chosen come back at the
// next start, which begins as run.cpp begins: the default sheet, then the
// remembered skin, then the windows where they were.
void TestMainWindow::skinAndPlacesAreRemembered() {
    TestProgramFolder folder(databaseWith({"a"}));
    writeFile(folder.filePath(QStringLiteral("Qss/qss.css")), skinSheet("white").toUtf8());
    const QString docs = folder.filePath(QStringLiteral("docs"));
    QVERIFY(QDir().mkpath(docs));
    RecordingInteraction boxes;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint moved = area.topLeft() + QPoint(37, 41);
    {
        select_window window;
        remembered::showWhereItWas(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        choose(window.action2); // Dark
        window.move(moved);
        QTest::mouseClick(window.pushButton_2, Qt::LeftButton); // the folder window
        boxes.folderAnswers << docs;
        QTest::mouseClick(qobject_cast<edit_window*>(window.form.data())->pushButton,
                          Qt::LeftButton);
        QTest::qWait(400); // the place is kept a moment after the last move
    } // the program ends
    QVERIFY(QFile::exists(folder.filePath("quorvel.ini")));

    useSkin("white"); // a new start applies the default sheet first
    static_cast<Application*>(qApp)->applyRememberedSkin();
    QCOMPARE(qApp->styleSheet(), darkStyleSheet());
    select_window window;
    remembered::showWhereItWas(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.pos(), moved);
    QTest::mouseClick(window.pushButton_2, Qt::LeftButton);
    QTest::mouseClick(qobject_cast<edit_window*>(window.form.data())->pushButton, Qt::LeftButton);
    // The program folder, then the folder chosen before the end.
    QStringList starts;
    for (const QString& start : boxes.folderStarts)
        starts << QDir::fromNativeSeparators(start);
    QCOMPARE(starts, (QStringList{folder.path(), docs}));
    useSkin("white");
}

void TestMainWindow::unusableSettingsChangeNothing_data() {
    QTest::addColumn<QByteArray>("content"); // empty: quorvel.ini is a folder
    QTest::newRow("broken") << QByteArray("\xff\xfe[look\nskin=\x01\x02\n[[[windows/select_window]=@Rect(");
    QTest::newRow("a place on no screen")
        << QByteArray("[look]\nskin=action9\n[windows]\nselect_window=@Rect(90000 90000 400 300)\n");
    QTest::newRow("not a file") << QByteArray();
}

// A quorvel.ini that is broken, says what cannot be, or cannot be written
// changes nothing: the default skin, the window on the screen, no notice.
void TestMainWindow::unusableSettingsChangeNothing() {
    QFETCH(QByteArray, content);
    TestProgramFolder folder(databaseWith({"a"}));
    writeFile(folder.filePath(QStringLiteral("Qss/qss.css")), skinSheet("white").toUtf8());
    if (content.isEmpty())
        QVERIFY(QDir(folder.path()).mkdir("quorvel.ini"));
    else
        writeFile(folder.filePath("quorvel.ini"), content);
    RecordingInteraction boxes;
    useSkin("white");
    static_cast<Application*>(qApp)->applyRememberedSkin();
    QCOMPARE(qApp->styleSheet(), skinSheet("white"));
    select_window window;
    remembered::showWhereItWas(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(window.geometry()));
    choose(window.action3);
    window.move(window.pos() + QPoint(5, 5));
    QTest::qWait(400);
    QVERIFY2(boxes.everything().isEmpty(), qPrintable(boxes.everything().join('|')));
    useSkin("white");
}

// The menu "编辑" names what undo and redo would do; Ctrl+Z and
// Ctrl+Shift+Z in the main window take back the folder window's save, which
// closed it; a change made since by another program is never undone.
void TestMainWindow::undoAndRedoFromTheMenuAndKeys() {
    const QByteArray before = databaseWith({"a", "b"}, {{"x.txt", {"b"}}});
    TestProgramFolder folder(before);
    RecordingInteraction boxes;
    select_window window;
    window.show();
    QVERIFY(activateSettled(&window));
    QAction* undo = window.editMenu->actions().value(0);
    QAction* redo = window.editMenu->actions().value(1);
    QVERIFY(undo && redo);
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());

    QTest::mouseClick(window.pushButton_2, Qt::LeftButton); // the folder window
    auto* listing = qobject_cast<edit_window*>(window.form.data());
    QVERIFY(listing);
    QTest::mouseClick(listing->pushButton_3, Qt::LeftButton); // "保存"
    QVERIFY(!listing->isVisible());
    const QByteArray saved = folder.readData();
    QVERIFY(saved != before);
    QCOMPARE(undo->text(), QStringLiteral("撤销 保存文件列表"));
    QVERIFY(undo->isEnabled());

    QVERIFY(activateSettled(&window));
    QVERIFY(pressKey(&window, Qt::Key_Z, Qt::ControlModifier));
    QCOMPARE(folder.readData(), before);
    QCOMPARE(redo->text(), QStringLiteral("重做 保存文件列表"));
    QVERIFY(!undo->isEnabled());
    QVERIFY(pressKey(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    QCOMPARE(folder.readData(), saved);

    const QByteArray outside = databaseWith({"other"});
    folder.writeData(outside);
    boxes.notices.clear();
    undo->trigger();
    QCOMPARE(folder.readData(), outside);
    QCOMPARE(boxes.notices.size(), 1);
    QVERIFY2(boxes.notices[0].startsWith(QStringLiteral("无法撤销。")) &&
                 boxes.notices[0].contains(QStringLiteral("又被更改过")),
             qPrintable(boxes.notices[0]));
}

// A tag opened in the middle of tagging: the folder window keeps its folder
// and its editor stays open, and the new tag is there in the editor.
void TestMainWindow::tagWindowLeavesTheFolderWindowAndItsEditor() {
    FolderWindowOnX listed;
    select_window& main = listed.main;
    QPointer<edit_window> folderWindow = listed.folderWindow;
    QVERIFY(folderWindow);
    QVERIFY(doubleClickCell(folderWindow->tableWidget,
                            cellWithText(folderWindow->tableWidget, "x.txt")));
    QPointer<edit_file_window> editor = folderWindow->form.get();
    QVERIFY(editor && editor->isVisible());

    QTest::mouseClick(main.pushButton_3, Qt::LeftButton);
    auto* tags = qobject_cast<add_window*>(main.form.data());
    QVERIFY(tags && tags->isVisible());
    tags->lineEdit->setText("b");
    QTest::mouseClick(tags->pushButton, Qt::LeftButton);

    QVERIFY(folderWindow && folderWindow->isVisible());
    QVERIFY(texts(folderWindow->tableWidget, 1, Gaps::Skipped).contains("x.txt"));
    QVERIFY(editor && editor->isVisible());
    QTRY_VERIFY(texts(editor->tableWidget).contains("b")); // shown as stored
    folderWindow->waitForRecording();
}

void TestMainWindow::filtersMarksAndCountsInEverySkin_data() {
    addSkinRows();
}

// In each skin the counts beside the tags are drawn (the list looks
// otherwise without them), and the filter box, the "不含：" mark and the
// switch "全部 / 任一" are shown; with QUORVEL_SCREENSHOTS set, pictures of
// the search window and the tag window are saved.
void TestMainWindow::filtersMarksAndCountsInEverySkin() {
    QFETCH(QString, skin);
    useSkin(skin);
    TestProgramFolder folder(databaseWith({"旅行", "work", "photo", "家庭"},
                                          {{"a.jpg", {"旅行", "家庭"}},
                                           {"b.jpg", {"旅行"}},
                                           {"c.docx", {"work"}}}));
    RecordingInteraction boxes;
    search_window search;
    search.show();
    QVERIFY(QTest::qWaitForWindowExposed(&search));
    QTest::mouseClick(search.pushButton_2, Qt::LeftButton);
    QTRY_VERIFY(search.listWidget->item(0)->data(kFileCountRole).isValid());
    for (const QString& tag : {QStringLiteral("旅行"), QStringLiteral("家庭")})
        QVERIFY(clickCell(search.listWidget, cellWithText(search.listWidget, tag)));
    QVERIFY(clickCell(search.listWidget_2, cellWithText(search.listWidget_2, QStringLiteral("家庭"))));
    QCOMPARE(texts(search.listWidget_2),
             (QStringList{QStringLiteral("旅行"), QStringLiteral("不含：家庭")}));
    auto* filter = search.findChild<QLineEdit*>("listFilter");
    QVERIFY(filter && filter->isVisible());
    QVERIFY(search.findChild<QWidget*>("anyTag")->isVisible());
    QTest::mouseClick(search.pushButton_3, Qt::LeftButton);
    QCOMPARE(texts(search.tableWidget, 0, Gaps::Skipped), QStringList{"b.jpg"});
    const QImage counted = search.listWidget->viewport()->grab().toImage();
    screenshot(&search, QStringLiteral("search-filter-") + skin);
    for (int row = 0; row < search.listWidget->count(); ++row)
        search.listWidget->item(row)->setData(kFileCountRole, QVariant());
    QVERIFY(search.listWidget->viewport()->grab().toImage() != counted);

    add_window tags;
    tags.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tags));
    QTRY_VERIFY(tags.tableWidget->item(0, 0)->data(kFileCountRole).isValid());
    QTest::keyClicks(tags.findChild<QLineEdit*>("tagFilter"), "o");
    screenshot(&tags, QStringLiteral("tag-filter-") + skin);
    qApp->setStyleSheet(QString());
    QVERIFY(boxes.notices.isEmpty());
}

// Another program holds data.json's lock while the editor's double-click
// waits for it: the editor shows that it is busy and, after half a second,
// says what it waits for; the main window still opens the tag window and
// will not end; "取消" ends the wait, and nothing is written.
void TestMainWindow::aHeldLockFreezesNothingAndCanBeLeft() {
    const QByteArray stored = databaseWith({"a", "b"}, {{"x.txt", {"a"}}});
    TestProgramFolder folder(stored);
    RecordingInteraction boxes;
    select_window main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    edit_file_window editor;
    editor.setFiles({{"x.txt", folder.path()}});
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QVERIFY(focusView(editor.tableWidget));

    QProcess holder;
    holder.start(QStringLiteral(LOCK_HOLDER), {folder.jsonPath()});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));

    // The first moments of a change look like no wait at all, and the
    // events go on meanwhile: a timer due at once is served then.
    std::optional<bool> enabledWhenFirstServed;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (changeUnderWay() && !enabledWhenFirstServed)
            enabledWhenFirstServed = editor.isEnabled();
    });
    ticks.start(1);
    bool editorBusy = false;
    QString waitText;
    bool tagWindowOpened = false;
    bool mainWindowStayed = false;
    QTimer::singleShot(1500, [&] {
        editorBusy = !editor.isEnabled();
        QWidget* box = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "lockWaitBox" && window->isVisible())
                box = window;
        if (box)
            waitText = box->findChild<QLabel*>("lockWaitText")->text();
        QTest::mouseClick(main.pushButton_3, Qt::LeftButton);
        tagWindowOpened = qobject_cast<add_window*>(main.form.data()) && main.form->isVisible();
        mainWindowStayed = !main.close() && main.isVisible();
        if (box)
            QTest::mouseClick(box->findChild<QPushButton*>("cancelWaitButton"), Qt::LeftButton);
    });
    QVERIFY(doubleClickCell(editor.tableWidget, cellWithText(editor.tableWidget, "b")));

    holder.kill();
    holder.waitForFinished();
    QCOMPARE(enabledWhenFirstServed, std::optional<bool>(true));
    QVERIFY(editorBusy);
    QCOMPARE(waitText, QStringLiteral("正在等待其他程序释放 data.json…"));
    QVERIFY(tagWindowOpened);
    QVERIFY(mainWindowStayed);
    QCOMPARE(folder.readData(), stored);
    QVERIFY(editor.isEnabled());
    QCOMPARE(editor.focusWidget(), editor.tableWidget); // where the user left it
    QCOMPARE(texts(editor.tableWidget_2), QStringList{"a"});
    QCOMPARE(boxes.notices, QStringList()); // stopped by the user: nothing to tell
}

// data.json changed by another program while every window is open: the tag
// window, the folder window and the editor show it by themselves, and the
// search window's next look finds it.
void TestMainWindow::everyWindowSeesAnOutsideChange() {
    FolderWindowOnX listed;
    QVERIFY(listed.folderWindow);
    select_window& main = listed.main;
    QVERIFY(doubleClickCell(listed.folderWindow->tableWidget,
                            cellWithText(listed.folderWindow->tableWidget, "x.txt")));
    QPointer<edit_file_window> editor = listed.folderWindow->form.get();
    QVERIFY(editor);
    QTest::mouseClick(main.pushButton_3, Qt::LeftButton);
    auto* tags = qobject_cast<add_window*>(main.form.data());
    QTest::mouseClick(main.pushButton, Qt::LeftButton);
    auto* search = qobject_cast<search_window*>(main.form.data());
    QVERIFY(tags && search);
    QCOMPARE(texts(listed.folderWindow->tableWidget, 0, Gaps::Skipped), QStringList());

    // quorvel-cli add-tag z, then tag z x.txt
    listed.folder.writeData(databaseWith({"a", "z"}, {{"x.txt", {"z"}}}));

    QTRY_COMPARE(texts(tags->tableWidget), (QStringList{"z", "a"}));
    QTRY_COMPARE(texts(listed.folderWindow->tableWidget, 0, Gaps::Skipped), QStringList{"x.txt"});
    QTRY_COMPARE(texts(editor->tableWidget), (QStringList{"a", "z"}));
    QCOMPARE(texts(editor->tableWidget_2), QStringList{"z"});
    QTest::mouseClick(search->pushButton_2, Qt::LeftButton); // its next look: tag mode
    QCOMPARE(texts(search->listWidget), (QStringList{"a", "z"}));
    listed.folderWindow->waitForRecording();
    QVERIFY(listed.boxes.notices.isEmpty());
}

int main(int argc, char* argv[]) {
    Application app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_window.moc"
