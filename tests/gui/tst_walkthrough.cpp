// A user's first session, end to end through the main window: define a tag,
// tag a file in a real folder, save, and find the file again by its tag.

#include "add_window.h"
#include "edit_file_window.h"
#include "edit_window.h"
#include "recordinginteraction.h"
#include "search_window.h"
#include "select_window.h"
#include "testdata.h"
#include "views.h"

#include <QAbstractItemView>
#include <QtTest>

class TestWalkthrough : public QObject {
    Q_OBJECT

private slots:
    void tagAFileAndFindItAgain();
    void sameSessionByKeyboardAlone();
};

void TestWalkthrough::tagAFileAndFindItAgain() {
    TestProgramFolder folder;
    folder.writeData(R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})");
    QTemporaryDir documents;
    for (const char* name : {"report.docx", "notes.txt"})
        QVERIFY(QFile(documents.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly));
    RecordingInteraction boxes;
    select_window main;

    // The tag definitions window: type work, save.
    QTest::mouseClick(main.pushButton_3, Qt::LeftButton);
    auto* tags = qobject_cast<add_window*>(main.form.data());
    QVERIFY(tags);
    QTest::keyClicks(tags->lineEdit, QStringLiteral("work"));
    QTest::mouseClick(tags->pushButton, Qt::LeftButton);
    QCOMPARE(
        folder.readData(),
        QByteArray(R"({"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {}})"));

    // The folder window: pick the folder, everything is untagged.
    QTest::mouseClick(main.pushButton_2, Qt::LeftButton);
    auto* files = qobject_cast<edit_window*>(main.form.data());
    QVERIFY(files);
    boxes.folderAnswers << documents.path();
    QTest::mouseClick(files->pushButton, Qt::LeftButton);
    QVERIFY(texts(files->tableWidget, 0, Gaps::Skipped).isEmpty());
    QCOMPARE(texts(files->tableWidget, 1, Gaps::Skipped).size(), 2);

    // Choose report.docx, edit it, double-click work, OK.
    QVERIFY(clickCell(files->tableWidget,
                      cellWithText(files->tableWidget, QStringLiteral("report.docx"))));
    QTest::mouseClick(files->pushButton_2, Qt::LeftButton);
    edit_file_window* editor = files->form.get();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->label->text(), QStringLiteral("report.docx"));
    QVERIFY(doubleClickCell(editor->tableWidget,
                            cellWithText(editor->tableWidget, QStringLiteral("work"))));
    // The file is recorded in the same write: the search window lists it.
    QCOMPARE(
        folder.readData(),
        QByteArray(R"({"mark_all": ["work"], "file_all": ["report.docx"], )"
                   R"("mark": {"work": ["report.docx"]}, "file": {"report.docx": ["work"]}})"));
    QTest::mouseClick(editor->pushButton_2, Qt::LeftButton);
    QCOMPARE(texts(files->tableWidget, 0, Gaps::Skipped),
             QStringList{QStringLiteral("report.docx")});
    QCOMPARE(texts(files->tableWidget, 1, Gaps::Skipped), QStringList{QStringLiteral("notes.txt")});

    // Saved in the folder window: file_all and mark have nothing to catch up.
    QTest::mouseClick(files->pushButton_3, Qt::LeftButton);
    QVERIFY(!files->isVisible());
    QCOMPARE(
        folder.readData(),
        QByteArray(R"({"mark_all": ["work"], "file_all": ["report.docx"], )"
                   R"("mark": {"work": ["report.docx"]}, "file": {"report.docx": ["work"]}})"));

    // The search window: tag mode, click work, start.
    QTest::mouseClick(main.pushButton, Qt::LeftButton);
    auto* search = qobject_cast<search_window*>(main.form.data());
    QVERIFY(search);
    QCOMPARE(texts(search->fileList).value(0), QStringLiteral("report.docx"));
    QTest::mouseClick(search->pushButton_2, Qt::LeftButton);
    QVERIFY(clickCell(search->listWidget, search->listWidget->model()->index(0, 0)));
    QCOMPARE(search->listWidget_2->count(), 1);
    QTest::mouseClick(search->pushButton_3, Qt::LeftButton);
    QCOMPARE(texts(search->tableWidget, 0, Gaps::Skipped),
             QStringList{QStringLiteral("report.docx")});

    QCOMPARE(boxes.notices,
             (QStringList{QStringLiteral("保存完毕！"), QStringLiteral("数据已保存！")}));
}

namespace {

// A key pressed where the keyboard focus is, as a person types.
QWidget* press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    if (focus)
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    return focus;
}

// Tab until `target` has the focus; false when it never comes.
bool tabTo(QWidget* target) {
    for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i)
        press(Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// Down until the current row holds `text` in `column` of the focused view.
bool downTo(QAbstractItemView* view, const QString& text, int column = 0) {
    for (int i = 0; i < 30; ++i) {
        const QModelIndex current = view->currentIndex();
        if (current.isValid() && current.sibling(current.row(), column).data().toString() == text)
            return true;
        press(Qt::Key_Down);
    }
    return false;
}

// The window a person brings to the front (the window manager's part).
bool bringToFront(QWidget* window) {
    return activateSettled(window);
}

} // namespace

// The same session with the keyboard alone: Tab between widgets, arrows to
// move in a list, Return to choose there, Space to press a button.
void TestWalkthrough::sameSessionByKeyboardAlone() {
    TestProgramFolder folder;
    folder.writeData(R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})");
    QTemporaryDir documents;
    for (const char* name : {"notes.txt", "report.docx", "todo.md"})
        QVERIFY(QFile(documents.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly));
    RecordingInteraction boxes;
    select_window main;
    main.show();
    QVERIFY(bringToFront(&main));

    // The tag definitions window, by Return on its button: type work, Return
    // saves it.
    QVERIFY(tabTo(main.pushButton_3));
    press(Qt::Key_Return);
    auto* tags = qobject_cast<add_window*>(main.form.data());
    QVERIFY(tags && bringToFront(tags));
    QCOMPARE(QApplication::focusWidget(), tags->lineEdit);
    QTest::keyClicks(tags->lineEdit, QStringLiteral("work"));
    press(Qt::Key_Return);
    QCOMPARE(
        folder.readData(),
        QByteArray(R"({"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {}})"));
    press(Qt::Key_Escape);
    QVERIFY(!tags->isVisible());

    // The folder window: choose the folder, then report.docx with the arrows
    // and Return, which opens the editor for it.
    QVERIFY(bringToFront(&main));
    QVERIFY(tabTo(main.pushButton_2));
    press(Qt::Key_Space);
    auto* files = qobject_cast<edit_window*>(main.form.data());
    QVERIFY(files && bringToFront(files));
    boxes.folderAnswers << documents.path();
    QVERIFY(tabTo(files->pushButton));
    press(Qt::Key_Space);
    QCOMPARE(texts(files->tableWidget, 1, Gaps::Skipped).size(), 3);
    QVERIFY(tabTo(files->tableWidget));
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    QVERIFY(downTo(files->tableWidget, QStringLiteral("report.docx"), 1));
    QCOMPARE(files->label_8->text(), QString()); // the arrows only move
    press(Qt::Key_Return);
    QCOMPARE(boxes.folderStarts.size(), 1); // the chooser did not open again

    // The editor: work chosen with Return in the left table, then OK.
    edit_file_window* editor = files->form.get();
    QVERIFY(editor && bringToFront(editor));
    QVERIFY(tabTo(editor->tableWidget));
    QVERIFY(downTo(editor->tableWidget, QStringLiteral("work")));
    QCOMPARE(editor->chosenTags(), QStringList()); // the arrows only move
    press(Qt::Key_Return);
    QCOMPARE(boxes.started.size(), 0); // no file manager
    // The file is recorded in the same write: the search window lists it.
    QCOMPARE(
        folder.readData(),
        QByteArray(R"({"mark_all": ["work"], "file_all": ["report.docx"], )"
                   R"("mark": {"work": ["report.docx"]}, "file": {"report.docx": ["work"]}})"));
    QVERIFY(tabTo(editor->pushButton_2));
    press(Qt::Key_Return);
    QVERIFY(!editor->isVisible());
    QCOMPARE(texts(files->tableWidget, 0, Gaps::Skipped),
             QStringList{QStringLiteral("report.docx")});

    // Saved in the folder window.
    QVERIFY(bringToFront(files));
    QVERIFY(tabTo(files->pushButton_3));
    press(Qt::Key_Space);
    QCOMPARE(
        folder.readData(),
        QByteArray(R"({"mark_all": ["work"], "file_all": ["report.docx"], )"
                   R"("mark": {"work": ["report.docx"]}, "file": {"report.docx": ["work"]}})"));

    // The search window: tag mode, work chosen with Return, start.
    QVERIFY(bringToFront(&main));
    QVERIFY(tabTo(main.pushButton));
    press(Qt::Key_Space);
    auto* search = qobject_cast<search_window*>(main.form.data());
    QVERIFY(search && bringToFront(search));
    QVERIFY(tabTo(search->pushButton_2));
    press(Qt::Key_Space);
    QVERIFY(tabTo(search->listWidget));
    QVERIFY(downTo(search->listWidget, QStringLiteral("work")));
    press(Qt::Key_Return);
    QCOMPARE(search->listWidget_2->count(), 1); // chosen; the mode stayed
    QVERIFY(tabTo(search->pushButton_3));
    press(Qt::Key_Space);
    QCOMPARE(texts(search->tableWidget, 0, Gaps::Skipped),
             QStringList{QStringLiteral("report.docx")});

    QCOMPARE(boxes.notices,
             (QStringList{QStringLiteral("保存完毕！"), QStringLiteral("数据已保存！")}));
}

QTEST_MAIN(TestWalkthrough)
#include "tst_walkthrough.moc"
