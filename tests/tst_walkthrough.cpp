// A user's first session, end to end through the main window: define a tag,
// tag a file in a real folder, save, and find the file again by its tag.

#include "add_window.h"
#include "edit_file_window.h"
#include "edit_window.h"
#include "recordinginteraction.h"
#include "search_window.h"
#include "select_window.h"
#include "testdata.h"

#include <QtTest>

namespace {

// Cells without an item are skipped, so the list can be shorter than the table and a position in
// it is not a row number. This lets the tagged and untagged columns, which share rows but differ
// in length, be compared separately.
QStringList column(const QTableWidget* table, int column) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        if (const QTableWidgetItem* item = table->item(row, column))
            texts << item->text();
    return texts;
}

// Searches row by row and returns the first match, or an invalid index if the text is absent.
// Callers pass the result straight to a signal without checking it.
QModelIndex cellWithText(const QTableWidget* table, const QString& text) {
    for (int row = 0; row < table->rowCount(); ++row)
        for (int col = 0; col < table->columnCount(); ++col)
            if (const QTableWidgetItem* item = table->item(row, col); item && item->text() == text)
                return table->model()->index(row, col);
    return {};
}

} // namespace

class TestWalkthrough : public QObject {
    Q_OBJECT

private slots:
    // One slot holds the whole session because each step works on what the step before it saved.
    void tagAFileAndFindItAgain();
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
    // form holds whichever window was opened last, so the cast checks that the button opened the
    // right one. The pointer is only borrowed and is not used again once another button has
    // replaced the window.
    auto* tags = qobject_cast<add_window*>(main.form.get());
    QVERIFY(tags);
    QTest::keyClicks(tags->lineEdit, QStringLiteral("work"));
    QTest::mouseClick(tags->pushButton, Qt::LeftButton);
    QCOMPARE(
        folder.readData(),
        QByteArray(R"({"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {}})"));

    // The folder window: pick the folder, everything is untagged.
    QTest::mouseClick(main.pushButton_2, Qt::LeftButton);
    auto* files = qobject_cast<edit_window*>(main.form.get());
    QVERIFY(files);
    // The folder must be queued before the click that asks for it.
    boxes.folderAnswers << documents.path();
    QTest::mouseClick(files->pushButton, Qt::LeftButton);
    QVERIFY(column(files->tableWidget, 0).isEmpty());
    QCOMPARE(column(files->tableWidget, 1).size(), 2);

    // Choose report.docx, edit it, double-click work, OK.
    emit files->tableWidget->clicked(
        cellWithText(files->tableWidget, QStringLiteral("report.docx")));
    QTest::mouseClick(files->pushButton_2, Qt::LeftButton);
    edit_file_window* editor = files->form.get();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->label->text(), QStringLiteral("report.docx"));
    // The signal is emitted directly, so the test does not depend on where the cell is drawn.
    emit editor->tableWidget->doubleClicked(
        cellWithText(editor->tableWidget, QStringLiteral("work")));
    // The double-click alone already writes the tag to disk, before OK is pressed, and only into
    // file. file_all and mark stay behind until the folder window saves.
    QCOMPARE(folder.readData(),
             QByteArray(R"({"mark_all": ["work"], "file_all": [], )"
                        R"("mark": {"work": []}, "file": {"report.docx": ["work"]}})"));
    QTest::mouseClick(editor->pushButton_2, Qt::LeftButton);
    // After OK the folder window shows the change: report.docx has moved from the untagged column
    // to the tagged one.
    QCOMPARE(column(files->tableWidget, 0), QStringList{QStringLiteral("report.docx")});
    QCOMPARE(column(files->tableWidget, 1), QStringList{QStringLiteral("notes.txt")});

    // Saved in the folder window: file_all and mark catch up.
    QTest::mouseClick(files->pushButton_3, Qt::LeftButton);
    QVERIFY(!files->isVisible());
    QCOMPARE(
        folder.readData(),
        QByteArray(R"({"mark_all": ["work"], "file_all": ["report.docx"], )"
                   R"("mark": {"work": ["report.docx"]}, "file": {"report.docx": ["work"]}})"));

    // The search window: tag mode, click work, start.
    QTest::mouseClick(main.pushButton, Qt::LeftButton);
    auto* search = qobject_cast<search_window*>(main.form.get());
    QVERIFY(search);
    QCOMPARE(search->listWidget->item(0)->text(), QStringLiteral("report.docx"));
    // The same list widget serves both modes: item 0 is report.docx before this click and the tag
    // work after it. The item is therefore fetched again below.
    QTest::mouseClick(search->pushButton_2, Qt::LeftButton);
    emit search->listWidget->itemClicked(search->listWidget->item(0));
    QTest::mouseClick(search->pushButton_3, Qt::LeftButton);
    QCOMPARE(column(search->tableWidget, 0), QStringList{QStringLiteral("report.docx")});

    // These are all the notices of the session, in order, so an extra one from any step, such as
    // the search, would fail here.
    QCOMPARE(boxes.notices,
             (QStringList{QStringLiteral("保存完毕！"), QStringLiteral("数据已保存！")}));
}

QTEST_MAIN(TestWalkthrough)
#include "tst_walkthrough.moc"
