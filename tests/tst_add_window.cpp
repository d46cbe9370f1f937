/*
 * Tests add_window, where tags are defined, by pressing its buttons and keys and then comparing
 * the table rows, the recorded dialogs and the bytes of data.json. The folder and the recorder are
 * made before the window, because the window reads the file and may show a notice while it is
 * being constructed. Tags are stored in definition order and listed newest first, so row 0 is the
 * last entry of mark_all. Expected files are exact text, so changed spacing, key order or escaping
 * fails here too.
 */
#include "add_window.h"
#include "apppaths.h"
#include "jsondata.h"
#include "jsontext.h"
#include "processlimits.h"
#include "recordinginteraction.h"
#include "select_window.h"
#include "storeerror.h"
#include "testdata.h"
#include "views.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QtTest>

namespace {

const QString kDeleteQuestion =
    QStringLiteral("确定要删除吗？如果删除，已使用此标签的所有文件将会失去此标签！");

// Also keeps the titles of the question boxes.
class TitledRecorder : public RecordingInteraction {
public:
    bool question(QWidget* parent, const QString& title, const QString& text) override {
        titles.append(title);
        return RecordingInteraction::question(parent, title, text);
    }
    QStringList titles;
};

QStringList rows(const QTableWidget* table) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, 0);
        texts.append(item ? item->text() : QStringLiteral("<none>"));
    }
    return texts;
}

void saveTyped(add_window& window, const QString& text) {
    window.lineEdit->setText(text);
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
}

// Makes the row's tag the one a later delete acts on. clickCell shows the window if needed. Check
// the result, since a missed click would make the following steps meaningless.
bool clickRow(add_window& window, int row) {
    return clickCell(window.tableWidget, window.tableWidget->model()->index(row, 0));
}

// Deletes the tag clicked last, not the one now in that row. The confirmation is answered by the
// recorder's answerYes, so a recorder must be alive.
void pressDelete(add_window& window) {
    QTest::mouseClick(window.pushButton_2, Qt::LeftButton);
}

// The reason read_data gives for the current data.json.
QString readFailure() {
    // The result stays empty when the read succeeds, which can happen with JSON of the wrong
    // shape.
    try {
        JsonData::read_data();
    } catch (const StoreError& error) {
        return error.message();
    }
    return {};
}

// Three tags, two files; written with line breaks so that any rewrite shows.
const QByteArray kSample =
    "{\n  \"mark_all\": [\"work\", \"photo\", \"travel\"],\n"
    "  \"file_all\": [\"report.docx\"],\n"
    "  \"mark\": {\"work\": [\"report.docx\"], \"photo\": [], \"travel\": []},\n"
    "  \"file\": {\"report.docx\": [\"work\"]}\n}";

} // namespace

// Qt Test runs the private slots one by one and repeats a slot for each row of its _data partner,
// so a test with a table needs both declared here.
class Test : public QObject {
    Q_OBJECT

private slots:
    void renameFromTheContextMenu_data();
    void renameFromTheContextMenu();
    void opensOnMissingFileAsEmptyDatabase();
    void listsNewestFirstAndKeepsDefinitionOrder();
    void refusals_data();
    void refusals();
    void acceptedNames_data();
    void acceptedNames();
    void addingEmptiesEveryMarkList();
    void deleteWithNothingClickedAsksAndWritesNothing();
    void deleteActsOnClickedTagAfterListShifted();
    void deleteTwiceSecondChangesNothing();
    void deleteAnsweredNoChangesNothing();
    void deleteDropsFilesLeftWithoutTags();
    void returnInLineEditSaves();
    void keypadEnterSavesWhereverFocusIs();
    void lowerSaveOnlyConfirmsAndCloses();
    void closeButtonWritesNothing();
    void unusableFileIsReportedAndKept_data();
    void unusableFileIsReportedAndKept();
    void saveAndDeleteOnUnusableFile();
    void missingFileThatCannotBeCreated();
    void failedWritesAreReported_data();
    void failedWritesAreReported();
    void mainWindowOpensIt();
};

// Opening on a folder without data.json creates the file with the empty database and says nothing.
// Compare unusableFileIsReportedAndKept, where a file of zero bytes is reported and left as it is.
void Test::opensOnMissingFileAsEmptyDatabase() {
    TestProgramFolder folder;
    RecordingInteraction recorder;
    add_window window;
    QCOMPARE(folder.readData(), QByteArray(kEmptyDatabaseText));
    QCOMPARE(window.tableWidget->rowCount(), 0);
    QCOMPARE(window.tableWidget->columnCount(), 1);
    QVERIFY(recorder.notices.isEmpty());
    QVERIFY(window.label_5->text().isEmpty());
    QCOMPARE(window.windowTitle(), QStringLiteral("自定义标签"));
    QCOMPARE(window.tableWidget->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void Test::listsNewestFirstAndKeepsDefinitionOrder() {
    TestProgramFolder folder;
    folder.writeData(kEmptyDatabaseText);
    RecordingInteraction recorder;
    add_window window;
    saveTyped(window, QStringLiteral("a"));
    // From here label_5 names a. The two saves that follow push a from row 0 to row 2, and the
    // label must still read a at the end.
    QVERIFY(clickRow(window, 0));
    saveTyped(window, QStringLiteral("b"));
    saveTyped(window, QStringLiteral("c"));

    QCOMPARE(rows(window.tableWidget), (QStringList{"c", "b", "a"}));
    QCOMPARE(folder.readData(), QByteArray(R"({"mark_all": ["a", "b", "c"], "file_all": [], )"
                                           R"("mark": {"a": [], "b": [], "c": []}, "file": {}})"));
    QVERIFY(window.lineEdit->text().isEmpty());
    QCOMPARE(window.label_5->text(), QStringLiteral("a"));
    QVERIFY(recorder.notices.isEmpty());

    // A window opened later reads the same order.
    add_window second;
    QCOMPARE(rows(second.tableWidget), (QStringList{"c", "b", "a"}));
}

// The last column is what the line edit holds once the notice is gone: empty throughout, so a
// refused text is discarded. The row with "work " shows that the name is not trimmed first, as it
// gets the notice about spaces, not the one about an existing tag.
void Test::refusals_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("lineEditAfter");

    const QString exists = QStringLiteral("标签已存在！");
    const QString space = QStringLiteral("标签不能含有空格！");
    QTest::newRow("existing") << "photo" << exists << "";
    QTest::newRow("space inside") << "new tag" << space << "";
    QTest::newRow("leading space") << " new" << space << "";
    QTest::newRow("trailing space") << "new " << space << "";
    QTest::newRow("space alone") << " " << space << "";
    QTest::newRow("existing with space") << "work " << space << "";
    QTest::newRow("empty") << "" << QStringLiteral("请输入标签！") << "";
}

void Test::refusals() {
    QFETCH(QString, typed);
    QFETCH(QString, notice);
    QFETCH(QString, lineEditAfter);

    TestProgramFolder folder;
    folder.writeData(kSample);
    RecordingInteraction recorder;
    add_window window;
    const QStringList before = rows(window.tableWidget);

    // This start value matches no typed text of the table, so the comparison also fails if the
    // callback did not run.
    QString lineEditDuringNotice = QStringLiteral("<no notice>");
    recorder.onNotice = [&](const QString&) { lineEditDuringNotice = window.lineEdit->text(); };
    saveTyped(window, typed);

    QCOMPARE(recorder.notices, QStringList{notice});
    QCOMPARE(lineEditDuringNotice, typed); // cleared only after the notice
    QCOMPARE(window.lineEdit->text(), lineEditAfter);
    QCOMPARE(folder.readData(), kSample);
    QCOMPARE(rows(window.tableWidget), before);
}

void Test::acceptedNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("other case") << "Work" << QByteArray(R"("Work")");
    QTest::newRow("ideographic space") << QStringLiteral("a\u3000b") << QByteArray(R"("a\u3000b")");
    QTest::newRow("comma") << "a,b" << QByteArray(R"("a,b")");
    QTest::newRow("chinese") << QStringLiteral("标签") << QByteArray(R"("\u6807\u7b7e")");
    QTest::newRow("tab") << "a\tb" << QByteArray(R"("a\tb")");
}

void Test::acceptedNames() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);

    TestProgramFolder folder;
    folder.writeData(R"({"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {}})");
    RecordingInteraction recorder;
    add_window window;
    saveTyped(window, typed);

    QVERIFY2(recorder.notices.isEmpty(), qPrintable(recorder.notices.join('|')));
    QCOMPARE(rows(window.tableWidget), (QStringList{typed, "work"}));
    QCOMPARE(folder.readData(), R"({"mark_all": ["work", )" + stored +
                                    R"(], "file_all": [], "mark": {"work": [], )" + stored +
                                    R"(: []}, "file": {}})");
    QVERIFY(window.lineEdit->text().isEmpty());
}

// Pins a side effect of saving a tag: the lists in mark are written empty for old tags as well as
// the new one, while file and file_all keep their content. Afterwards work is [] in mark although
// file still gives report.docx that tag.
void Test::addingEmptiesEveryMarkList() {
    TestProgramFolder folder;
    folder.writeData(
        R"({"mark_all": ["work", "photo"], "file_all": ["report.docx", "beach.jpg", "old.txt"], )"
        R"("mark": {"work": ["report.docx", "beach.jpg"], "photo": ["beach.jpg"]}, )"
        R"("file": {"report.docx": ["work"], "beach.jpg": ["photo", "work"]}})");
    RecordingInteraction recorder;
    add_window window;
    saveTyped(window, QStringLiteral("travel"));

    QCOMPARE(folder.readData(),
             QByteArray(R"({"mark_all": ["work", "photo", "travel"], )"
                        R"("file_all": ["report.docx", "beach.jpg", "old.txt"], )"
                        R"("mark": {"work": [], "photo": [], "travel": []}, )"
                        R"("file": {"report.docx": ["work"], "beach.jpg": ["photo", "work"]}})"));
    QCOMPARE(rows(window.tableWidget), (QStringList{"travel", "photo", "work"}));
}

// The question comes even though no tag was clicked. Answered yes, it must still leave the bytes
// and the rows as they were.
void Test::deleteWithNothingClickedAsksAndWritesNothing() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    TitledRecorder recorder;
    add_window window;
    pressDelete(window);

    QCOMPARE(recorder.questions, QStringList{kDeleteQuestion});
    QCOMPARE(recorder.titles, QStringList{QStringLiteral("警告！")});
    QVERIFY(recorder.notices.isEmpty());
    QCOMPARE(folder.readData(), kSample);
    QCOMPARE(rows(window.tableWidget), (QStringList{"travel", "photo", "work"}));
}

// The rows start as travel, photo, work. After the click on photo and the save they are new,
// travel, photo, work, so row 1 now holds travel; a delete by remembered row number would remove
// the wrong tag.
void Test::deleteActsOnClickedTagAfterListShifted() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    RecordingInteraction recorder;
    add_window window;
    QVERIFY(clickRow(window, 1)); // photo
    QCOMPARE(window.label_5->text(), QStringLiteral("photo"));
    saveTyped(window, QStringLiteral("new")); // photo moves to row 2
    QCOMPARE(window.tableWidget->item(1, 0)->text(), QStringLiteral("travel"));
    pressDelete(window);

    QCOMPARE(rows(window.tableWidget), (QStringList{"new", "travel", "work"}));
    // The list of work in mark was emptied by the save, not by the deletion; see
    // addingEmptiesEveryMarkList.
    QCOMPARE(folder.readData(), QByteArray(R"({"mark_all": ["work", "travel", "new"], )"
                                           R"("file_all": ["report.docx"], )"
                                           R"("mark": {"work": [], "travel": [], "new": []}, )"
                                           R"("file": {"report.docx": ["work"]}})"));
    QCOMPARE(window.label_5->text(), QStringLiteral("photo"));
    QVERIFY(recorder.notices.isEmpty());
}

// After the first delete label_5 still names travel. The second press asks again, but with that
// tag gone it must end without a write or a notice.
void Test::deleteTwiceSecondChangesNothing() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    RecordingInteraction recorder;
    add_window window;
    QVERIFY(clickRow(window, 0)); // travel
    pressDelete(window);
    QCOMPARE(rows(window.tableWidget), (QStringList{"photo", "work"}));

    // Same content, other layout: a second write would show.
    const QByteArray afterFirst = folder.readData();
    const QByteArray spaced = afterFirst + "\n";
    folder.writeData(spaced);
    pressDelete(window);

    QCOMPARE(recorder.questions.size(), 2);
    QVERIFY(recorder.notices.isEmpty());
    QCOMPARE(folder.readData(), spaced);
    QCOMPARE(rows(window.tableWidget), (QStringList{"photo", "work"}));
    QCOMPARE(window.label_5->text(), QStringLiteral("travel"));
}

void Test::deleteAnsweredNoChangesNothing() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    RecordingInteraction recorder;
    recorder.answerYes = false;
    add_window window;
    QVERIFY(clickRow(window, 2)); // work
    pressDelete(window);

    QCOMPARE(recorder.questions, QStringList{kDeleteQuestion});
    QCOMPARE(folder.readData(), kSample);
    QCOMPARE(rows(window.tableWidget), (QStringList{"travel", "photo", "work"}));
}

// Deleting x leaves only-x without a tag, so its entry in file goes; both shrinks from [x, y] to
// [y]; untagged, empty from the start, goes too. file_all keeps only-x, and y keeps its list in
// mark, since a deletion does not empty the lists as a save does.
void Test::deleteDropsFilesLeftWithoutTags() {
    TestProgramFolder folder;
    folder.writeData(R"({"mark_all": ["x", "y"], "file_all": ["only-x", "both"], )"
                     R"("mark": {"x": ["only-x", "both"], "y": ["both"]}, )"
                     R"("file": {"only-x": ["x"], "both": ["x", "y"], "untagged": []}})");
    RecordingInteraction recorder;
    add_window window;
    QVERIFY(clickRow(window, 1)); // x
    pressDelete(window);

    QCOMPARE(folder.readData(), QByteArray(R"({"mark_all": ["y"], "file_all": ["only-x", "both"], )"
                                           R"("mark": {"y": ["both"]}, "file": {"both": ["y"]}})"));
    QCOMPARE(rows(window.tableWidget), QStringList{"y"});
}

// A widget has the focus only in an active window, so the test waits for exposure and activation
// before it checks the line edit. Return then works through pushButton, the default button.
void Test::returnInLineEditSaves() {
    TestProgramFolder folder;
    folder.writeData(kEmptyDatabaseText);
    RecordingInteraction recorder;
    add_window window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), window.lineEdit);
    QVERIFY(window.pushButton->isDefault());

    QTest::keyClicks(window.lineEdit, QStringLiteral("typed"));
    QTest::keyClick(window.lineEdit, Qt::Key_Return);
    // QTRY_COMPARE goes on handling events until the row appears or its time runs out, so the save
    // need not be finished when keyClick returns.
    QTRY_COMPARE(rows(window.tableWidget), QStringList{"typed"});
    QVERIFY(window.lineEdit->text().isEmpty());
    QVERIFY(recorder.notices.isEmpty());

    // "删除" never takes the focus away from the line edit.
    pressDelete(window);
    QCOMPARE(QApplication::focusWidget(), window.lineEdit);
}

// Key_Enter with KeypadModifier is the keypad key, distinct from Key_Return on the main keyboard.
// It is sent once to the line edit and once to the close button, and both must save.
void Test::keypadEnterSavesWhereverFocusIs() {
    TestProgramFolder folder;
    folder.writeData(kEmptyDatabaseText);
    RecordingInteraction recorder;
    add_window window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitForWindowActive(&window));

    window.lineEdit->setText(QStringLiteral("in-edit"));
    QTest::keyClick(window.lineEdit, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(rows(window.tableWidget), QStringList{"in-edit"});

    // Even on "关闭", which would otherwise take Enter as the focused default button.
    window.pushButton_3->setFocus();
    QCOMPARE(QApplication::focusWidget(), window.pushButton_3);
    window.lineEdit->setText(QStringLiteral("on-close"));
    QTest::keyClick(window.pushButton_3, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(rows(window.tableWidget), (QStringList{"on-close", "in-edit"}));
    QVERIFY(window.isVisible());
    QCOMPARE(folder.readData(), QByteArray(R"({"mark_all": ["in-edit", "on-close"], )"
                                           R"("file_all": [], )"
                                           R"("mark": {"in-edit": [], "on-close": []}, )"
                                           R"("file": {}})"));
    QVERIFY(recorder.notices.isEmpty());
}

// This button adds nothing to the file. Visibility is sampled inside the notice callback because
// the window is already closed when the click returns; the order has to be notice, then close.
void Test::lowerSaveOnlyConfirmsAndCloses() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    RecordingInteraction recorder;
    add_window window;
    window.show();
    bool visibleDuringNotice = false;
    recorder.onNotice = [&](const QString&) { visibleDuringNotice = window.isVisible(); };
    window.lineEdit->setText(QStringLiteral("not-added"));
    QTest::mouseClick(window.pushButton_4, Qt::LeftButton);

    QCOMPARE(recorder.notices, QStringList{QStringLiteral("保存完成！")});
    QVERIFY(visibleDuringNotice);
    QVERIFY(!window.isVisible());
    QCOMPARE(folder.readData(), kSample);
}

void Test::closeButtonWritesNothing() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    RecordingInteraction recorder;
    add_window window;
    window.show();
    window.lineEdit->setText(QStringLiteral("not-added"));
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);

    QVERIFY(!window.isVisible());
    QVERIFY(recorder.notices.isEmpty());
    QCOMPARE(folder.readData(), kSample);
}

// The rows fail at different stages: text that is cut short or not UTF-8 cannot be parsed, while
// ["work"] is valid JSON of the wrong shape. A byte-order mark before an otherwise good database
// is refused as well, and so is a file with no bytes.
void Test::unusableFileIsReportedAndKept_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("cut short") << QByteArray(R"({"mark_all": [)");
    QTest::newRow("no mark_all") << QByteArray(R"({"file_all": [], "mark": {}, "file": {}})");
    QTest::newRow("mark_all not a list") << QByteArray(R"({"mark_all": "work"})");
    QTest::newRow("not an object") << QByteArray(R"(["work"])");
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf") + kEmptyDatabaseText;
    QTest::newRow("not UTF-8") << QByteArray("{\"mark_all\": [\"\xff\"]}");
    QTest::newRow("empty file") << QByteArray();
}

// The window is built on the bad file, so the one notice comes from its constructor. The content
// must stay byte for byte, not be replaced by an empty database.
void Test::unusableFileIsReportedAndKept() {
    QFETCH(QByteArray, content);

    TestProgramFolder folder;
    folder.writeData(content);
    RecordingInteraction recorder;
    add_window window;

    QCOMPARE(recorder.notices.size(), 1);
    QVERIFY2(recorder.notices[0].contains(QStringLiteral("data.json")),
             qPrintable(recorder.notices[0]));
    const QString reason = readFailure();
    if (!reason.isEmpty()) // a bad shape is found past the read
        QVERIFY2(recorder.notices[0].contains(reason), qPrintable(recorder.notices[0]));
    QCOMPARE(window.tableWidget->rowCount(), 0);
    QCOMPARE(folder.readData(), content);
}

// The window opens on a good file that is broken afterwards, so the failures come from reads made
// at the button press. Notices add up: 1 after the save, 2 after the empty save, still 2 after the
// delete, 3 after the save without a file.
void Test::saveAndDeleteOnUnusableFile() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    RecordingInteraction recorder;
    add_window window;
    QVERIFY(clickRow(window, 0));

    const QByteArray broken = R"({"mark_all": [)";
    folder.writeData(broken);
    saveTyped(window, QStringLiteral("typed"));
    QCOMPARE(recorder.notices.size(), 1);
    QVERIFY2(recorder.notices[0].contains(readFailure()), qPrintable(recorder.notices[0]));
    // Unlike a refused name, the text stays after a failed read, so it can be saved again.
    QCOMPARE(window.lineEdit->text(), QStringLiteral("typed"));
    QCOMPARE(folder.readData(), broken);

    // The read comes before the text is tested: an empty text meets the failure too.
    saveTyped(window, QString());
    QCOMPARE(recorder.notices.size(), 2);
    QVERIFY(!recorder.notices[1].contains(QStringLiteral("请输入标签！")));

    // A deletion stays silent when it cannot read.
    pressDelete(window);
    QCOMPARE(recorder.questions.size(), 1);
    QCOMPARE(recorder.notices.size(), 2);
    QCOMPARE(folder.readData(), broken);
    QCOMPARE(rows(window.tableWidget), (QStringList{"travel", "photo", "work"}));

    // A missing file is not created by a save.
    folder.removeData();
    saveTyped(window, QStringLiteral("typed"));
    QCOMPARE(recorder.notices.size(), 3);
    QVERIFY(!QFile::exists(folder.jsonPath()));
}

// The paths are moved to a subfolder that does not exist, so data.json can be neither read nor
// created there. setAppPaths has to come after the TestProgramFolder, whose constructor sets the
// paths itself.
void Test::missingFileThatCannotBeCreated() {
    TestProgramFolder folder;
    setAppPaths(AppPaths::forFolder(folder.filePath(QStringLiteral("absent"))));
    RecordingInteraction recorder;
    add_window window;

    QCOMPARE(recorder.notices.size(), 1);
    QVERIFY2(recorder.notices[0].contains(QStringLiteral("data.json")),
             qPrintable(recorder.notices[0]));
    QCOMPARE(window.tableWidget->rowCount(), 0);
}

void Test::failedWritesAreReported_data() {
    QTest::addColumn<int>("tagCount");
    // Below the file's write buffer the text reaches the disk only at commit.
    QTest::newRow("small database") << 3;
    QTest::newRow("large database") << 3000;
}

// A failed write must leave the file, the rows and the typed text alone and give one notice, for a
// save and for a delete alike.
void Test::failedWritesAreReported() {
    if (!fileSizeLimitUnavailable().isEmpty())
        QSKIP(qPrintable(fileSizeLimitUnavailable()));
    QFETCH(int, tagCount);
    QByteArray names;
    QByteArray marks;
    // Joins the tags in the writer's layout: for two tags, names is "0", "1" and marks is "0": [],
    // "1": [].
    for (int i = 0; i < tagCount; ++i) {
        const QByteArray name = '"' + QByteArray::number(i) + '"';
        names += (i ? ", " : "") + name;
        marks += (i ? ", " : "") + name + ": []";
    }
    const QByteArray content = "{\"mark_all\": [" + names + "], \"file_all\": [], \"mark\": {" +
                               marks + "}, \"file\": {}}";
    TestProgramFolder folder;
    folder.writeData(content);
    RecordingInteraction recorder;
    add_window window;
    const QStringList before = rows(window.tableWidget);
    // Done before the limit is set, so that the delete below has a tag: the last one defined, 2 or
    // 2999.
    QVERIFY(clickRow(window, 0));

    {
        // The limit covers the whole process, so the block keeps it to this one action; the
        // checks, and test output sent to a file, come after it is lifted.
        FileSizeLimit limit;
        saveTyped(window, QStringLiteral("typed"));
    }
    QCOMPARE(folder.readData(), content);
    QCOMPARE(recorder.notices.size(), 1);
    QVERIFY2(recorder.notices[0].contains(QStringLiteral("data.json")),
             qPrintable(recorder.notices[0]));
    QCOMPARE(window.lineEdit->text(), QStringLiteral("typed"));
    QCOMPARE(rows(window.tableWidget), before);

    {
        FileSizeLimit limit;
        pressDelete(window);
    }
    QCOMPARE(folder.readData(), content);
    QCOMPARE(recorder.notices.size(), 2);
    QVERIFY2(recorder.notices[1].contains(QStringLiteral("data.json")),
             qPrintable(recorder.notices[1]));
    QCOMPARE(rows(window.tableWidget), before);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"data.json"});
}

// Goes through the main window's button instead of building the window directly. form holds the
// opened window, which has no parent and is thus a window of its own.
void Test::mainWindowOpensIt() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    RecordingInteraction recorder;
    select_window main;
    QTest::mouseClick(main.pushButton_3, Qt::LeftButton);

    auto* window = qobject_cast<add_window*>(main.form.get());
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->parent());
    QCOMPARE(rows(window->tableWidget), (QStringList{"travel", "photo", "work"}));
    QVERIFY(recorder.notices.isEmpty());
}

// Renaming keeps the place: 工作 takes over the first entry of mark_all, so it is the last row.
// Renaming work to the existing travel merges them: work disappears, and travel receives
// report.docx in both mark and file. Unlike a save, neither empties the mark lists.
void Test::renameFromTheContextMenu_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("answers"); // empty: the text box is cancelled
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QByteArray>("expected"); // empty: data.json untouched
    QTest::newRow("renamed in place")
        << "work" << QStringList{QStringLiteral("工作")} << QStringList()
        << QStringList{"travel", "photo", QStringLiteral("工作")}
        << QByteArray(R"({"mark_all": ["\u5de5\u4f5c", "photo", "travel"], )"
                      R"("file_all": ["report.docx"], )"
                      R"("mark": {"\u5de5\u4f5c": ["report.docx"], "photo": [], "travel": []}, )"
                      R"("file": {"report.docx": ["\u5de5\u4f5c"]}})");
    QTest::newRow("merged into another tag")
        << "work" << QStringList{"travel"} << QStringList() << QStringList{"travel", "photo"}
        << QByteArray(R"({"mark_all": ["photo", "travel"], "file_all": ["report.docx"], )"
                      R"("mark": {"photo": [], "travel": ["report.docx"]}, )"
                      R"("file": {"report.docx": ["travel"]}})");
    QTest::newRow("spaced name refused")
        << "photo" << QStringList{"a b"} << QStringList{QStringLiteral("标签不能含有空格！")}
        << QStringList{"travel", "photo", "work"} << QByteArray();
    QTest::newRow("cancelled") << "photo" << QStringList() << QStringList()
                               << QStringList{"travel", "photo", "work"} << QByteArray();
}

// A right click on a tag offers "重命名"; the new name is asked for and the
// tag renamed, or merged, everywhere in one write.
void Test::renameFromTheContextMenu() {
    QFETCH(QString, tag);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, notices);
    QFETCH(QStringList, listed);
    QFETCH(QByteArray, expected);
    TestProgramFolder folder;
    folder.writeData(kSample);
    RecordingInteraction recorder;
    recorder.textAnswers = answers;
    add_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QTableWidgetItem*> found = window.tableWidget->findItems(tag, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    const QRect cell = window.tableWidget->visualItemRect(found.first());
    QWidget* viewport = window.tableWidget->viewport();

    QString offered;
    // Queued before the event is sent: sendEvent does not return until the menu has closed, so
    // nothing after it could answer the menu.
    QTimer::singleShot(0, [&] { // the menu runs its own loop: answer it as a person would
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        offered = menu->actions().value(0)->text();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The event carries the spot twice, in viewport and in screen coordinates, and goes to the
    // viewport, which visualItemRect's coordinates refer to.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                            viewport->mapToGlobal(cell.center()));
    QApplication::sendEvent(viewport, &event);

    QCOMPARE(offered, QStringLiteral("重命名"));
    QCOMPARE(recorder.textPrompts, QStringList{tag});
    QCOMPARE(recorder.notices, notices);
    QCOMPARE(rows(window.tableWidget), listed);
    QCOMPARE(folder.readData(), expected.isEmpty() ? kSample : expected);
}

// Supplies a main() with a QApplication, which widgets need. The Q_OBJECT class is declared in
// this .cpp, so its moc output has to be included below.
QTEST_MAIN(Test)
#include "tst_add_window.moc"
