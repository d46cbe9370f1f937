/*
 * Drives the tag window `add_window` with clicks and keys and checks the list it shows, the
 * notices and questions it raises, and the exact bytes left in data.json. A test usually opens an
 * `OpenTagWindow` on a chosen database; its recorder stands in for the message boxes, so nothing
 * waits for a person. The recorder's answers and the clicked row must be set before the action
 * that uses them. The list shows tags newest first while `mark_all` keeps definition order, so
 * expected lists and expected files run in opposite directions.
 */
#include "add_window.h"
#include "apppaths.h"
#include "filecounts.h"
#include "jsondata.h"
#include "jsontext.h"
#include "processlimits.h"
#include "recordinginteraction.h"
#include "select_window.h"
#include "storeerror.h"
#include "testdata.h"
#include "undocommands.h"
#include "views.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QScrollBar>
#include <QtTest>

namespace {

// The question names the tag it deletes.
QString deleteQuestion(const QString& tag) {
    // Tests compare the whole question, so a change to the window's wording has to be made here as
    // well.
    return QStringLiteral("确定删除标签“%1”吗？如果删除，已使用此标签的所有文件将会失去此标签！")
        .arg(tag);
}
// The notice expected when "删除" is pressed while no row is current, on a fresh window or after a
// deletion.
const QString kNothingHighlighted = QStringLiteral("请先选中要删除的标签！");

// Also keeps the titles of the question boxes.
class TitledRecorder : public RecordingInteraction {
public:
    // The base class still records the text and gives the answer, so a test can swap this recorder
    // in without changing its other checks.
    bool question(QWidget* parent, const QString& title, const QString& text) override {
        titles.append(title);
        return RecordingInteraction::question(parent, title, text);
    }
    QStringList titles;
};

// `setText` replaces the whole text and clears the line edit's undo history, so tests about typing
// or Ctrl+Z use key clicks instead. The click is delivered before this returns, so the file and
// the notices can be compared on the next line.
void saveTyped(add_window& window, const QString& text) {
    window.lineEdit->setText(text);
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
}

// Rows count from the top of the list, newest tag first: for `kSample` row 0 is "travel", 1 is
// "photo" and 2 is "work". The result is false when the click could not be made, so callers wrap
// it in QVERIFY.
bool clickRow(add_window& window, int row) {
    return clickCell(window.tableWidget, window.tableWidget->model()->index(row, 0));
}

// The recorder answers the question inside this click, so `answerYes` must be set beforehand.
void pressDelete(add_window& window) {
    QTest::mouseClick(window.pushButton_2, Qt::LeftButton);
}

// The reason read_data gives for the current data.json.
QString readFailure() {
    // An empty result means the read itself succeeded. A caller must treat that as "no reason to
    // look for", since text with the wrong shape can still be read.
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

// A tag window opened on data.json holding `data`, its boxes recorded.
struct OpenTagWindow {
    // Only the folder takes the data. The window is built last by its default constructor and
    // finds data.json already written.
    explicit OpenTagWindow(const QByteArray& data) : folder(data) {}
    // Shown and active, as when the user works in it: keys reach it.
    bool showActive() {
        // `show` returns before the window is on screen, so exposure is awaited before activation;
        // shortcuts and focus depend on the window being active.
        window.show();
        return QTest::qWaitForWindowExposed(&window) && activateSettled(&window);
    }
    // The order of these three members matters. They are built top down, so data.json and the
    // recorder exist before the window's constructor reads the file and possibly reports a
    // failure. They are destroyed bottom up, so the window goes first.
    TestProgramFolder folder;
    RecordingInteraction recorder;
    add_window window;
};

// A right click on `tag`, and "重命名" chosen from the menu by keys.
bool renameByContextMenu(OpenTagWindow& tags, const QString& tag) {
    // The cell's rectangle and the menu's global position are only dependable once the window is
    // laid out and on screen.
    tags.window.show();
    if (!QTest::qWaitForWindowExposed(&tags.window))
        return false;
    const QList<QTableWidgetItem*> found =
        tags.window.tableWidget->findItems(tag, Qt::MatchExactly);
    // With no match, `first()` below would have nothing to return; with two, the click could land
    // on the wrong tag.
    if (found.size() != 1)
        return false;
    const QRect cell = tags.window.tableWidget->visualItemRect(found.first());
    QWidget* viewport = tags.window.tableWidget->viewport();
    // Queued before the menu exists: the timer fires inside the menu's loop. Without it
    // `sendEvent` below would wait for someone to close the menu.
    QTimer::singleShot(0, [&] { // the menu runs its own loop
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // Nothing is selected when the menu opens, so Down moves to its first entry and Return
            // triggers it.
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    // The event goes to the viewport, not the table, because `visualItemRect` gives viewport
    // coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                            viewport->mapToGlobal(cell.center()));
    QApplication::sendEvent(viewport, &event);
    // True means only that the right click was delivered. Whether the tag was renamed, merged or
    // refused is for the caller to check.
    return true;
}

// Takes the current item as the highlighted one. No current item gives an empty string, so a test
// can compare against `QString()` instead of handling null.
QString highlighted(const add_window& window) {
    const QTableWidgetItem* item = window.tableWidget->currentItem();
    return item ? item->text() : QString();
}

} // namespace

// QTest runs the private slots as tests. A slot ending in `_data` is not a test itself: it fills
// the table for its namesake, which then runs once per row. A new test has to be declared here to
// be run.
class TestTagWindow : public QObject {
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
    void deleteWithNothingHighlightedSaysSo();
    void deleteActsOnClickedTagAfterListShifted();
    void deleteAfterWheelActsOnTheClickedTag();
    void deleteTwiceSecondChangesNothing();
    void deleteOfATagDeletedElsewhereSaysSo();
    void failedChangeShowsTheStoredList();
    void deleteAnsweredNoChangesNothing();
    void deleteDropsFilesLeftWithoutTags();
    void returnInLineEditSaves();
    void keyboardMovesWithoutChoosing_data();
    void keyboardMovesWithoutChoosing();
    void keypadEnterSavesWhereverFocusIs();
    void lowerSaveAddsTypedTextFirst_data();
    void lowerSaveAddsTypedTextFirst();
    void lowerSaveByKeyboardAddsTypedText();
    void deleteActsOnHighlightedTag_data();
    void deleteActsOnHighlightedTag();
    void deleteByKeyboardAlone();
    void highlightStaysOnItsTagAfterAdding();
    void mergeAsksFirstNamingTagsAndFiles_data();
    void mergeAsksFirstNamingTagsAndFiles();
    void closeButtonWritesNothing();
    void unusableFileIsReportedAndKept_data();
    void unusableFileIsReportedAndKept();
    void saveAndDeleteOnUnusableFile();
    void missingFileThatCannotBeCreated();
    void failedWritesAreReported_data();
    void failedWritesAreReported();
    void mainWindowOpensIt();
    void undoAndRedoByKeys_data();
    void undoAndRedoByKeys();
    void lineEditUndoesItsTypingFirst();
    void filterNarrowsTheList();
    void countsStandBesideTheTags();
};

// The folder gets no data.json. Opening the window is enough to create one holding the empty
// database text, and that counts as normal, not as an error to report.
void TestTagWindow::opensOnMissingFileAsEmptyDatabase() {
    TestProgramFolder folder;
    RecordingInteraction recorder;
    add_window window;
    QCOMPARE(folder.readData(), QByteArray(kEmptyDatabaseText));
    QCOMPARE(window.tableWidget->rowCount(), 0);
    QCOMPARE(window.tableWidget->columnCount(), 1);
    QVERIFY(recorder.notices.isEmpty());
    QVERIFY(window.label_5->text().isEmpty());
    QCOMPARE(window.windowTitle(), QStringLiteral("自定义标签"));
    // Cells cannot be edited in place, so a rename has to go through the context menu and its
    // checks.
    QCOMPARE(window.tableWidget->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// New tags are appended to `mark_all` but shown at the top, so adding a, b, c stores a, b, c and
// lists c, b, a.
void TestTagWindow::listsNewestFirstAndKeepsDefinitionOrder() {
    OpenTagWindow tags(kEmptyDatabaseText);
    saveTyped(tags.window, QStringLiteral("a"));
    // Choosing "a" before adding more lets the check on `label_5` below show that later additions
    // leave the chosen tag alone.
    QVERIFY(clickRow(tags.window, 0));
    saveTyped(tags.window, QStringLiteral("b"));
    saveTyped(tags.window, QStringLiteral("c"));

    QCOMPARE(texts(tags.window.tableWidget), (QStringList{"c", "b", "a"}));
    QCOMPARE(tags.folder.readData(),
             QByteArray(R"({"mark_all": ["a", "b", "c"], "file_all": [], )"
                        R"("mark": {"a": [], "b": [], "c": []}, "file": {}})"));
    QVERIFY(tags.window.lineEdit->text().isEmpty());
    QCOMPARE(tags.window.label_5->text(), QStringLiteral("a"));
    QVERIFY(tags.recorder.notices.isEmpty());

    // A window opened later reads the same order.
    add_window second;
    // The second window is built from the file alone, so this shows that the order comes from
    // `mark_all` and not from the first window's memory.
    QCOMPARE(texts(second.tableWidget), (QStringList{"c", "b", "a"}));
}

// In these rows the line edit ends up empty: a refused name is cleared, unlike a name whose write
// failed, which stays for another try.
void TestTagWindow::refusals_data() {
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
    // "work " would be the existing tag "work" if it were trimmed. The space notice shows that the
    // raw text is tested, and that the space test wins over the duplicate test.
    QTest::newRow("existing with space") << "work " << space << "";
    QTest::newRow("empty") << "" << QStringLiteral("请输入标签！") << "";
}

void TestTagWindow::refusals() {
    QFETCH(QString, typed);
    QFETCH(QString, notice);
    QFETCH(QString, lineEditAfter);

    OpenTagWindow tags(kSample);
    const QStringList before = texts(tags.window.tableWidget);

    // A placeholder that no row types. If no notice came it would stay and fail the comparison; an
    // empty start value would let the "empty" row pass unnoticed.
    QString lineEditDuringNotice = QStringLiteral("<no notice>");
    // Runs while the notice is up, the only moment at which the text still in the line edit can be
    // told apart from the text left afterwards.
    tags.recorder.onNotice = [&](const QString&) {
        lineEditDuringNotice = tags.window.lineEdit->text();
    };
    saveTyped(tags.window, typed);

    QCOMPARE(tags.recorder.notices, QStringList{notice});
    QCOMPARE(lineEditDuringNotice, typed); // cleared only after the notice
    QCOMPARE(tags.window.lineEdit->text(), lineEditAfter);
    QCOMPARE(tags.folder.readData(), kSample);
    // The list must come out of a refusal with the same tags in the same order.
    QCOMPARE(texts(tags.window.tableWidget), before);
}

void TestTagWindow::acceptedNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");

    // Tag names are case-sensitive: "Work" is a new tag beside "work".
    QTest::newRow("other case") << "Work" << QByteArray(R"("Work")");
    // Only the ordinary space is refused. The ideographic space here and the tab below are
    // accepted and stored as they are.
    QTest::newRow("ideographic space") << QStringLiteral("a\u3000b") << QByteArray(R"("a\u3000b")");
    QTest::newRow("comma") << "a,b" << QByteArray(R"("a,b")");
    QTest::newRow("chinese") << QStringLiteral("标签") << QByteArray(R"("\u6807\u7b7e")");
    QTest::newRow("tab") << "a\tb" << QByteArray(R"("a\tb")");
    // Invisible characters are neither trimmed nor ignored, so this name and "work" are two
    // different tags.
    QTest::newRow("leading U+FEFF")
        << QStringLiteral("\ufeffwork") << QByteArray(R"("\ufeffwork")");
    QTest::newRow("trailing zero-width space")
        << QStringLiteral("work\u200b") << QByteArray(R"("work\u200b")");
}

void TestTagWindow::acceptedNames() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);

    // "work" is already present, so the rows that differ from it only in case or by an invisible
    // character would fail if names were normalised before the duplicate test.
    OpenTagWindow tags(
        R"({"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {}})");
    saveTyped(tags.window, typed);

    QVERIFY2(tags.recorder.notices.isEmpty(), qPrintable(tags.recorder.notices.join('|')));
    QCOMPARE(texts(tags.window.tableWidget), (QStringList{typed, "work"}));
    // The new name has to appear twice: at the end of `mark_all` and as a key of `mark` with an
    // empty list.
    QCOMPARE(tags.folder.readData(), R"({"mark_all": ["work", )" + stored +
                                         R"(], "file_all": [], "mark": {"work": [], )" + stored +
                                         R"(: []}, "file": {}})");
    QVERIFY(tags.window.lineEdit->text().isEmpty());
}

// Adding a tag writes the lists in `mark` as empty but leaves `file` and `file_all` as they were.
// Here "work" goes from two files to `[]` while `file` still gives "report.docx" the tag "work".
// Other tests that add a tag expect the same empty lists.
void TestTagWindow::addingEmptiesEveryMarkList() {
    OpenTagWindow tags(
        R"({"mark_all": ["work", "photo"], "file_all": ["report.docx", "beach.jpg", "old.txt"], )"
        R"("mark": {"work": ["report.docx", "beach.jpg"], "photo": ["beach.jpg"]}, )"
        R"("file": {"report.docx": ["work"], "beach.jpg": ["photo", "work"]}})");
    saveTyped(tags.window, QStringLiteral("travel"));

    QCOMPARE(tags.folder.readData(),
             QByteArray(R"({"mark_all": ["work", "photo", "travel"], )"
                        R"("file_all": ["report.docx", "beach.jpg", "old.txt"], )"
                        R"("mark": {"work": [], "photo": [], "travel": []}, )"
                        R"("file": {"report.docx": ["work"], "beach.jpg": ["photo", "work"]}})"));
    QCOMPARE(texts(tags.window.tableWidget), (QStringList{"travel", "photo", "work"}));
}

void TestTagWindow::deleteWithNothingHighlightedSaysSo() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    // Set up by hand because `OpenTagWindow` holds a plain recorder. As there, the recorder must
    // exist before the window.
    TitledRecorder recorder;
    add_window window;
    pressDelete(window);

    QCOMPARE(recorder.notices, QStringList{kNothingHighlighted});
    // The missing highlight is reported before any question is asked.
    QVERIFY(recorder.questions.isEmpty());
    QCOMPARE(folder.readData(), kSample);
    QCOMPARE(texts(window.tableWidget), (QStringList{"travel", "photo", "work"}));
}

// Adding "new" turns travel, photo, work into new, travel, photo, work. A window that remembered
// row 1 instead of the tag would now delete "travel".
void TestTagWindow::deleteActsOnClickedTagAfterListShifted() {
    OpenTagWindow tags(kSample);
    QVERIFY(clickRow(tags.window, 1)); // photo
    QCOMPARE(tags.window.label_5->text(), QStringLiteral("photo"));
    saveTyped(tags.window, QStringLiteral("new")); // photo moves to row 2
    QCOMPARE(tags.window.tableWidget->item(1, 0)->text(), QStringLiteral("travel"));
    pressDelete(tags.window);

    QCOMPARE(texts(tags.window.tableWidget), (QStringList{"new", "travel", "work"}));
    QCOMPARE(tags.folder.readData(), QByteArray(R"({"mark_all": ["work", "travel", "new"], )"
                                                R"("file_all": ["report.docx"], )"
                                                R"("mark": {"work": [], "travel": [], "new": []}, )"
                                                R"("file": {"report.docx": ["work"]}})"));
    // `label_5` still names the tag chosen last, even though that tag has just been deleted.
    QCOMPARE(tags.window.label_5->text(), QStringLiteral("photo"));
    QVERIFY(tags.recorder.notices.isEmpty());
}

// Scrolled by the wheel, a click far down the list highlights the tag under
// the pointer, and "删除" deletes that one.
void TestTagWindow::deleteAfterWheelActsOnTheClickedTag() {
    QStringList tags;
    // Zero-padded names t00 to t79, so "t20" matches one row. Newest first puts t79 in row 0 and
    // t20 in row 59, far enough down to need scrolling.
    for (int i = 0; i < 80; ++i)
        tags << QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'));
    OpenTagWindow opened(databaseWith(tags));
    QVERIFY(opened.showActive());
    const QModelIndex t20 = cellWithText(opened.window.tableWidget, "t20");
    QVERIFY(wheelIntoSight(opened.window.tableWidget, t20));
    // Without real scrolling the click position and the row would agree anyway, and the test would
    // prove nothing.
    QVERIFY(opened.window.tableWidget->verticalScrollBar()->value() > 0);

    QVERIFY(clickCell(opened.window.tableWidget, t20));
    QCOMPARE(highlighted(opened.window), QStringLiteral("t20"));
    pressDelete(opened.window);

    QCOMPARE(opened.recorder.questions, QStringList{deleteQuestion("t20")});
    // Removing the name from the input list gives the expected database, so the check also covers
    // the 79 tags that must survive.
    tags.removeOne("t20");
    QCOMPARE(opened.folder.readData(), databaseWith(tags));
}

// After a deletion no row is current, so a second press must meet the "nothing highlighted"
// notice, not move on to the next tag.
void TestTagWindow::deleteTwiceSecondChangesNothing() {
    OpenTagWindow tags(kSample);
    QVERIFY(clickRow(tags.window, 0)); // travel
    pressDelete(tags.window);
    QCOMPARE(texts(tags.window.tableWidget), (QStringList{"photo", "work"}));

    // Same content, other layout: a second write would show.
    const QByteArray afterFirst = tags.folder.readData();
    const QByteArray spaced = afterFirst + "\n";
    tags.folder.writeData(spaced);
    // The deleted tag's highlight is gone: no neighbour is deleted unasked.
    pressDelete(tags.window);

    // One question in total: the second press never got as far as asking.
    QCOMPARE(tags.recorder.questions, QStringList{deleteQuestion("travel")});
    QCOMPARE(tags.recorder.notices, QStringList{kNothingHighlighted});
    QCOMPARE(tags.folder.readData(), spaced);
    QCOMPARE(texts(tags.window.tableWidget), (QStringList{"photo", "work"}));
    QCOMPARE(tags.window.label_5->text(), QStringLiteral("travel"));
}

// A tag deleted by another program after the list was shown: "删除" says it
// is gone and shows the list as stored.
void TestTagWindow::deleteOfATagDeletedElsewhereSaysSo() {
    OpenTagWindow tags(kSample);
    QVERIFY(clickRow(tags.window, 0)); // travel
    const QByteArray elsewhere = databaseWith({"work", "photo", "new"});
    // The window is not told of this change. It still shows and highlights "travel", which the
    // file no longer holds.
    tags.folder.writeData(elsewhere);

    pressDelete(tags.window);

    QCOMPARE(tags.recorder.notices, QStringList{QStringLiteral("标签不存在！")});
    QCOMPARE(tags.folder.readData(), elsewhere);
    // "new" was never shown before, so its presence proves that the list was read again from the
    // file.
    QCOMPARE(texts(tags.window.tableWidget), (QStringList{"new", "photo", "work"}));
}

// A change that fails leaves the list as stored, with what other programs
// changed meanwhile, and not as it was shown before.
void TestTagWindow::failedChangeShowsTheStoredList() {
    // A non-empty text is the reason why a file size limit cannot be set here. The test then
    // skips, since it has no other way to make a write fail.
    if (!fileSizeLimitUnavailable().isEmpty())
        QSKIP(qPrintable(fileSizeLimitUnavailable()));
    OpenTagWindow tags(kSample);
    const QByteArray elsewhere = databaseWith({"work", "photo", "travel", "other"});
    tags.folder.writeData(elsewhere);
    {
        // The limit lasts only for this block. It must end before the checks so that nothing
        // outside the save runs under it.
        FileSizeLimit full;
        saveTyped(tags.window, QStringLiteral("typed"));
    }
    QCOMPARE(tags.recorder.notices.size(), 1);
    QCOMPARE(tags.folder.readData(), elsewhere);
    // "other" appears although the save failed, and "typed" does not: the list follows the file,
    // not the attempted change.
    QCOMPARE(texts(tags.window.tableWidget), (QStringList{"other", "travel", "photo", "work"}));
}

void TestTagWindow::deleteAnsweredNoChangesNothing() {
    OpenTagWindow tags(kSample);
    // Must be set before the press, because the question is answered while the click is being
    // handled.
    tags.recorder.answerYes = false;
    QVERIFY(clickRow(tags.window, 2)); // work
    pressDelete(tags.window);

    QCOMPARE(tags.recorder.questions, QStringList{deleteQuestion("work")});
    QCOMPARE(tags.folder.readData(), kSample);
    QCOMPARE(texts(tags.window.tableWidget), (QStringList{"travel", "photo", "work"}));
}

// Removing "x" leaves "only-x" without tags, so its entry in `file` goes. "both" keeps `["y"]`,
// and "untagged", empty from the start, goes too. `file_all` still lists "only-x", and unlike
// adding, deleting keeps the remaining lists in `mark`.
void TestTagWindow::deleteDropsFilesLeftWithoutTags() {
    OpenTagWindow tags(R"({"mark_all": ["x", "y"], "file_all": ["only-x", "both"], )"
                       R"("mark": {"x": ["only-x", "both"], "y": ["both"]}, )"
                       R"("file": {"only-x": ["x"], "both": ["x", "y"], "untagged": []}})");
    // "y" is newer and stands in row 0, so "x" is row 1.
    QVERIFY(clickRow(tags.window, 1)); // x
    pressDelete(tags.window);

    QCOMPARE(tags.folder.readData(),
             QByteArray(R"({"mark_all": ["y"], "file_all": ["only-x", "both"], )"
                        R"("mark": {"y": ["both"]}, "file": {"both": ["y"]}})"));
    QCOMPARE(texts(tags.window.tableWidget), QStringList{"y"});
}

void TestTagWindow::returnInLineEditSaves() {
    OpenTagWindow tags(kEmptyDatabaseText);
    QVERIFY(tags.showActive());
    // The line edit has the focus as soon as the window opens, so typing needs no click first.
    QCOMPARE(QApplication::focusWidget(), tags.window.lineEdit);
    // No button is drawn as the one Return presses: only the line takes it.
    const QList<QPushButton*> buttons = tags.window.findChildren<QPushButton*>();
    QTRY_VERIFY(std::none_of(buttons.begin(), buttons.end(),
                             [](const QPushButton* button) { return button->isDefault(); }));

    QTest::keyClicks(tags.window.lineEdit, QStringLiteral("typed"));
    QTest::keyClick(tags.window.lineEdit, Qt::Key_Return);
    // Polls until the list shows the tag, so the test does not depend on the save finishing within
    // the key press.
    QTRY_COMPARE(texts(tags.window.tableWidget), QStringList{"typed"});
    QVERIFY(tags.window.lineEdit->text().isEmpty());
    QVERIFY(tags.recorder.notices.isEmpty());

    // "删除" never takes the focus away from the line edit.
    pressDelete(tags.window);
    QCOMPARE(QApplication::focusWidget(), tags.window.lineEdit);
}

void TestTagWindow::keyboardMovesWithoutChoosing_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("row"); // where they lead from the first row
    // kSample lists three tags in one column: Home and End stay in the row.
    QTest::newRow("Down") << QKeySequence(Qt::Key_Down) << 1;
    // Rows 0, 1, 2 and back to 1. A key sequence holds several presses and `QTest::keySequence`
    // sends them in order.
    QTest::newRow("Down, Down, Up") << QKeySequence(Qt::Key_Down, Qt::Key_Down, Qt::Key_Up) << 1;
    QTest::newRow("Ctrl+End") << QKeySequence(Qt::CTRL | Qt::Key_End) << 2;
    // All three rows fit on one page, so PageDown ends on the last one.
    QTest::newRow("PageDown") << QKeySequence(Qt::Key_PageDown) << 2;
    // End and Home move between columns. With one column they change nothing, and the row stays
    // where Down put it.
    QTest::newRow("Down, End, Home") << QKeySequence(Qt::Key_Down, Qt::Key_End, Qt::Key_Home) << 1;
}

// The keys that move in the list choose no tag; Return chooses the one they
// led to, as a click does, and presses no button.
void TestTagWindow::keyboardMovesWithoutChoosing() {
    QFETCH(QKeySequence, keys);
    QFETCH(int, row);
    OpenTagWindow tags(kSample);
    QTableWidget* table = tags.window.tableWidget;
    // Focus alone makes the first row current without choosing it; the expected rows are counted
    // from there.
    QVERIFY(focusView(table));
    QCOMPARE(table->currentIndex().row(), 0);

    QTest::keySequence(table, keys);
    QCOMPARE(table->currentIndex().row(), row);
    // `label_5` shows the chosen tag, so an empty label means that the keys moved the highlight
    // and chose nothing.
    QCOMPARE(tags.window.label_5->text(), QString());
    QCOMPARE(tags.recorder.everything(), QStringList());

    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(tags.window.label_5->text(), table->item(row, 0)->text());
    QCOMPARE(tags.recorder.everything(), QStringList());
    QCOMPARE(tags.folder.readData(), kSample);
}

// The keypad's Enter adds from the line as Return does; on a focused button
// either key presses that button and adds nothing ("关闭" closes).
void TestTagWindow::keypadEnterSavesWhereverFocusIs() {
    OpenTagWindow tags(kEmptyDatabaseText);
    QVERIFY(tags.showActive());

    tags.window.lineEdit->setText(QStringLiteral("in-edit"));
    QTest::keyClick(tags.window.lineEdit, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(texts(tags.window.tableWidget), QStringList{"in-edit"});

    // Focus is moved away from the line edit so that Enter belongs to "关闭", even though text is
    // waiting to be added.
    tags.window.pushButton_3->setFocus();
    QCOMPARE(QApplication::focusWidget(), tags.window.pushButton_3);
    tags.window.lineEdit->setText(QStringLiteral("on-close"));
    QTest::keyClick(tags.window.pushButton_3, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!tags.window.isVisible());
    // Only "in-edit" is stored. "on-close" was in the line edit when the window closed and was not
    // saved.
    QCOMPARE(tags.folder.readData(), QByteArray(R"({"mark_all": ["in-edit"], "file_all": [], )"
                                                R"("mark": {"in-edit": []}, "file": {}})"));
    QVERIFY(tags.recorder.notices.isEmpty());

    // Return on "删除" deletes the highlighted tag, as a click does.
    QVERIFY(tags.showActive());
    QVERIFY(clickRow(tags.window, 0));
    tags.window.pushButton_2->setFocus();
    QTest::keyClick(tags.window.pushButton_2, Qt::Key_Return);
    QCOMPARE(tags.recorder.questions.size(), 1);
    QCOMPARE(texts(tags.window.tableWidget), QStringList());
}

void TestTagWindow::lowerSaveAddsTypedTextFirst_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QByteArray>("data"); // empty: as it was
    const QString done = QStringLiteral("保存完成！");
    // With nothing typed there is nothing to add: the file keeps even its line breaks, yet the
    // window says it is done and closes.
    QTest::newRow("nothing typed") << QString() << QStringList{done} << true << QByteArray();
    // The typed tag is added as by the upper button, which is why the lists in `mark` come out
    // empty here too.
    QTest::newRow("a new tag")
        << "new" << QStringList{done} << true
        << QByteArray(R"({"mark_all": ["work", "photo", "travel", "new"], )"
                      R"("file_all": ["report.docx"], )"
                      R"("mark": {"work": [], "photo": [], "travel": [], "new": []}, )"
                      R"("file": {"report.docx": ["work"]}})");
    QTest::newRow("an existing tag")
        << "photo" << QStringList{QStringLiteral("标签已存在！")} << false << QByteArray();
    QTest::newRow("a spaced name")
        << "a b" << QStringList{QStringLiteral("标签不能含有空格！")} << false << QByteArray();
}

// Typed text is added before "保存完成！" is said; a refusal keeps the window open.
void TestTagWindow::lowerSaveAddsTypedTextFirst() {
    QFETCH(QString, typed);
    QFETCH(QStringList, notices);
    QFETCH(bool, closes);
    QFETCH(QByteArray, data);
    OpenTagWindow tags(kSample);
    tags.window.show();
    // Starts false, so the check below fails both when the window closes before speaking and when
    // no notice comes.
    bool visibleDuringNotice = false;
    tags.recorder.onNotice = [&](const QString&) { visibleDuringNotice = tags.window.isVisible(); };
    tags.window.lineEdit->setText(typed);
    QTest::mouseClick(tags.window.pushButton_4, Qt::LeftButton);

    QCOMPARE(tags.recorder.notices, notices);
    QVERIFY(visibleDuringNotice);
    QCOMPARE(tags.window.isVisible(), !closes);
    // Empty `data` stands for "unchanged" and is compared with `kSample` to the byte.
    QCOMPARE(tags.folder.readData(), data.isEmpty() ? kSample : data);
}

// The same by keyboard alone: typed, Tab to the lower "保存", Space.
void TestTagWindow::lowerSaveByKeyboardAddsTypedText() {
    OpenTagWindow tags(kSample);
    QVERIFY(tags.showActive());
    QTest::keyClicks(tags.window.lineEdit, QStringLiteral("typed"));
    // The tab order from the line edit is `pushButton`, the list, then `pushButton_4`, hence
    // three. The focused widget is asked for again on each pass because every Tab moves it.
    for (int tab = 0; tab < 3; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), tags.window.pushButton_4);
    QTest::keyClick(tags.window.pushButton_4, Qt::Key_Space);

    QCOMPARE(tags.recorder.notices, QStringList{QStringLiteral("保存完成！")});
    QVERIFY(!tags.window.isVisible());
    QVERIFY(tags.folder.readData().contains(R"("mark_all": ["work", "photo", "travel", "typed"])"));
}

// "关闭" drops typed text without a notice, in contrast to the lower "保存", which adds it first.
void TestTagWindow::closeButtonWritesNothing() {
    OpenTagWindow tags(kSample);
    tags.window.show();
    tags.window.lineEdit->setText(QStringLiteral("not-added"));
    QTest::mouseClick(tags.window.pushButton_3, Qt::LeftButton);

    QVERIFY(!tags.window.isVisible());
    QVERIFY(tags.recorder.notices.isEmpty());
    QCOMPARE(tags.folder.readData(), kSample);
}

// Rows of two kinds: text that cannot be read as JSON at all, and readable JSON of the wrong
// shape. Both must end in one notice and an untouched file.
void TestTagWindow::unusableFileIsReportedAndKept_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("cut short") << QByteArray(R"({"mark_all": [)");
    QTest::newRow("no mark_all") << QByteArray(R"({"file_all": [], "mark": {}, "file": {}})");
    QTest::newRow("mark_all not a list") << QByteArray(R"({"mark_all": "work"})");
    QTest::newRow("not an object") << QByteArray(R"(["work"])");
    // The text after the mark is a valid empty database, so only the three leading bytes can cause
    // the refusal.
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf") + kEmptyDatabaseText;
    // The byte 0xff never occurs in UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("{\"mark_all\": [\"\xff\"]}");
    // An existing file of zero bytes counts as damaged and is reported. Only a missing file is
    // replaced by an empty database.
    QTest::newRow("empty file") << QByteArray();
}

void TestTagWindow::unusableFileIsReportedAndKept() {
    QFETCH(QByteArray, content);

    OpenTagWindow tags(content);

    // The notice comes from opening the window; the test has pressed nothing yet.
    QCOMPARE(tags.recorder.notices.size(), 1);
    QVERIFY2(tags.recorder.notices[0].contains(QStringLiteral("data.json")),
             qPrintable(tags.recorder.notices[0]));
    // For a wrong shape `read_data` succeeds and there is no reason to compare, so the notice is
    // then only required to name the file.
    const QString reason = readFailure();
    if (!reason.isEmpty()) // a bad shape is found past the read
        QVERIFY2(tags.recorder.notices[0].contains(reason), qPrintable(tags.recorder.notices[0]));
    QCOMPARE(tags.window.tableWidget->rowCount(), 0);
    // The damaged text must survive, so that its owner can still repair it.
    QCOMPARE(tags.folder.readData(), content);
}

void TestTagWindow::saveAndDeleteOnUnusableFile() {
    OpenTagWindow tags(kSample);
    // The highlight is set while the file is still good, so that the later deletion has a tag to
    // ask about.
    QVERIFY(clickRow(tags.window, 0));

    const QByteArray broken = R"({"mark_all": [)";
    tags.folder.writeData(broken);
    saveTyped(tags.window, QStringLiteral("typed"));
    QCOMPARE(tags.recorder.notices.size(), 1);
    QVERIFY2(tags.recorder.notices[0].contains(readFailure()),
             qPrintable(tags.recorder.notices[0]));
    // After a failed read the typed name stays in the line edit and need not be typed again; a
    // refused name is cleared instead.
    QCOMPARE(tags.window.lineEdit->text(), QStringLiteral("typed"));
    QCOMPARE(tags.folder.readData(), broken);

    // The read comes before the text is tested: an empty text meets the failure too.
    saveTyped(tags.window, QString());
    QCOMPARE(tags.recorder.notices.size(), 2);
    QVERIFY(!tags.recorder.notices[1].contains(QStringLiteral("请输入标签！")));

    // A deletion stays silent when it cannot read.
    pressDelete(tags.window);
    // The question did come, since "travel" is still highlighted. The notice count stays at two.
    QCOMPARE(tags.recorder.questions.size(), 1);
    QCOMPARE(tags.recorder.notices.size(), 2);
    QCOMPARE(tags.folder.readData(), broken);
    // With no readable file to follow, the list keeps what it last showed.
    QCOMPARE(texts(tags.window.tableWidget), (QStringList{"travel", "photo", "work"}));

    // A missing file is not created by a save.
    tags.folder.removeData();
    saveTyped(tags.window, QStringLiteral("typed"));
    QCOMPARE(tags.recorder.notices.size(), 3);
    // Only opening the window creates data.json. A save that did so would replace a lost database
    // with a nearly empty one.
    QVERIFY(!QFile::exists(tags.folder.jsonPath()));
}

void TestTagWindow::missingFileThatCannotBeCreated() {
    TestProgramFolder folder;
    // Points the program at a folder that does not exist, so creating data.json fails. It has to
    // come before the window, whose constructor touches the file.
    setAppPaths(AppPaths::forFolder(folder.filePath(QStringLiteral("absent"))));
    RecordingInteraction recorder;
    add_window window;

    QCOMPARE(recorder.notices.size(), 1);
    QVERIFY2(recorder.notices[0].contains(QStringLiteral("data.json")),
             qPrintable(recorder.notices[0]));
    QCOMPARE(window.tableWidget->rowCount(), 0);
}

void TestTagWindow::failedWritesAreReported_data() {
    QTest::addColumn<int>("tagCount");
    // Below the file's write buffer the text reaches the disk only at commit.
    QTest::newRow("small database") << 3;
    // 3000 tags make a text of more than 57,000 bytes, too much for the write buffer, so the
    // failure comes during writing instead of at the commit.
    QTest::newRow("large database") << 3000;
}

void TestTagWindow::failedWritesAreReported() {
    if (!fileSizeLimitUnavailable().isEmpty())
        QSKIP(qPrintable(fileSizeLimitUnavailable()));
    QFETCH(int, tagCount);
    QByteArray names;
    QByteArray marks;
    // Builds both texts in one pass. The separator is left out for the first tag, so three tags
    // give `"0", "1", "2"` and `"0": [], "1": [], "2": []`.
    for (int i = 0; i < tagCount; ++i) {
        const QByteArray name = '"' + QByteArray::number(i) + '"';
        names += (i ? ", " : "") + name;
        marks += (i ? ", " : "") + name + ": []";
    }
    const QByteArray content = "{\"mark_all\": [" + names + "], \"file_all\": [], \"mark\": {" +
                               marks + "}, \"file\": {}}";
    OpenTagWindow tags(content);
    const QStringList before = texts(tags.window.tableWidget);
    // Highlights the newest tag before anything fails. The highlight must outlast the failed save,
    // since the deletion further down depends on it.
    QVERIFY(clickRow(tags.window, 0));

    {
        // Covers the save alone; the read back below must not run under the limit.
        FileSizeLimit limit;
        saveTyped(tags.window, QStringLiteral("typed"));
    }
    // A failed write leaves the old text complete: neither cut short nor partly replaced.
    QCOMPARE(tags.folder.readData(), content);
    QCOMPARE(tags.recorder.notices.size(), 1);
    QVERIFY2(tags.recorder.notices[0].contains(QStringLiteral("data.json")),
             qPrintable(tags.recorder.notices[0]));
    QCOMPARE(tags.window.lineEdit->text(), QStringLiteral("typed"));
    QCOMPARE(texts(tags.window.tableWidget), before);

    {
        FileSizeLimit limit;
        pressDelete(tags.window);
    }
    QCOMPARE(tags.folder.readData(), content);
    QCOMPARE(tags.recorder.notices.size(), 2);
    QVERIFY2(tags.recorder.notices[1].contains(QStringLiteral("data.json")),
             qPrintable(tags.recorder.notices[1]));
    QCOMPARE(texts(tags.window.tableWidget), before);
    // The two failed writes leave no temporary or partial file behind in the folder.
    QCOMPARE(tags.folder.otherEntries(), QStringList());
}

void TestTagWindow::deleteActsOnHighlightedTag_data() {
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QKeySequence>("keys"); // pressed in the list after the click
    QTest::addColumn<QString>("deleted");
    // An empty key sequence presses nothing, so the clicked row itself is deleted.
    QTest::newRow("clicked") << 2 << QKeySequence() << "work";
    QTest::newRow("clicked, then Down") << 0 << QKeySequence(Qt::Key_Down) << "photo";
    // Row 2 is "work", and Up leads to "photo". The highlighted tag then differs from the one
    // chosen by the click, and the highlighted one counts.
    QTest::newRow("clicked, then Up") << 2 << QKeySequence(Qt::Key_Up) << "photo";
}

// The tag deleted is the one highlighted when "删除" is pressed, and the
// question names it.
void TestTagWindow::deleteActsOnHighlightedTag() {
    QFETCH(int, clicked);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, deleted);
    OpenTagWindow tags(kSample);
    QVERIFY(clickRow(tags.window, clicked));
    QTest::keySequence(tags.window.tableWidget, keys);
    pressDelete(tags.window);

    QCOMPARE(tags.recorder.questions, QStringList{deleteQuestion(deleted)});
    QStringList left{"travel", "photo", "work"};
    left.removeOne(deleted);
    QCOMPARE(texts(tags.window.tableWidget), left);
    // The name must be gone from the whole file: `mark_all`, `mark` and the tag lists in `file`.
    // This works as a plain search because no other name in `kSample` contains it.
    QVERIFY(!tags.folder.readData().contains(deleted.toUtf8()));
    QVERIFY(tags.recorder.notices.isEmpty());
}

// Tab into the list (its first row becomes current), Down, the Delete key,
// and the question answered: no mouse.
void TestTagWindow::deleteByKeyboardAlone() {
    OpenTagWindow tags(kSample);
    QVERIFY(tags.showActive());
    QTest::keyClick(tags.window.lineEdit, Qt::Key_Tab);
    QTest::keyClick(tags.window.pushButton, Qt::Key_Tab);
    QTableWidget* table = tags.window.tableWidget;
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(highlighted(tags.window), QStringLiteral("travel"));

    QTest::keyClick(table, Qt::Key_Down);
    // Declined first: the file stays and the highlight stays on "photo", so the second Delete asks
    // about the same tag.
    tags.recorder.answerYes = false;
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(tags.recorder.questions, QStringList{deleteQuestion("photo")});
    QCOMPARE(tags.folder.readData(), kSample);

    tags.recorder.answerYes = true;
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(tags.recorder.questions.last(), deleteQuestion("photo"));
    QCOMPARE(texts(table), (QStringList{"travel", "work"}));
    QVERIFY(tags.recorder.notices.isEmpty());

    // Nothing is highlighted after a deletion; leaving the list and coming
    // back highlights its first row again, drawn as the current row.
    QCOMPARE(highlighted(tags.window), QString());
    // Focus has to leave the list and return, since entering it is what makes the first row
    // current when none is.
    QTest::keyClick(table, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(highlighted(tags.window), QStringLiteral("travel"));
}

void TestTagWindow::highlightStaysOnItsTagAfterAdding() {
    OpenTagWindow tags(kSample);
    QVERIFY(clickRow(tags.window, 1)); // photo
    saveTyped(tags.window, QStringLiteral("new"));
    QCOMPARE(texts(tags.window.tableWidget), (QStringList{"new", "travel", "photo", "work"}));
    QCOMPARE(highlighted(tags.window), QStringLiteral("photo"));
    // The row number moves from 1 to 2 with the tag. Keeping the number instead would have put the
    // highlight on "travel".
    QCOMPARE(tags.window.tableWidget->currentRow(), 2);
}

// `hint` is what the rename box says about the new name before it is accepted; it stays empty when
// the name is free.
void TestTagWindow::mergeAsksFirstNamingTagsAndFiles_data() {
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("yes"); // the answer to a question
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QByteArray>("expected"); // empty: data.json untouched
    // The count is 1 because "report.docx" is the only file that carries "work".
    const QString merge =
        QStringLiteral("标签“travel”已存在。把“work”重命名为“travel”会把两个"
                       "标签合并为“travel”，1 个文件的标签将会改变。确定合并吗？");
    const QString exists = QStringLiteral("标签“travel”已存在，确定后两个标签将合并。");
    // "work" disappears, "travel" keeps its own place in `mark_all` and takes over the file.
    const QByteArray merged(R"({"mark_all": ["photo", "travel"], "file_all": ["report.docx"], )"
                            R"("mark": {"photo": [], "travel": ["report.docx"]}, )"
                            R"("file": {"report.docx": ["travel"]}})");
    QTest::newRow("merge confirmed") << "travel" << true << exists << QStringList{merge} << merged;
    QTest::newRow("merge declined")
        << "travel" << false << exists << QStringList{merge} << QByteArray();
    // The answer is set to no on purpose: if a question were asked after all, the rename would be
    // declined and the file comparison would fail.
    QTest::newRow("a new name asks nothing")
        << "trip" << false << QString() << QStringList()
        << QByteArray(R"({"mark_all": ["trip", "photo", "travel"], )"
                      R"("file_all": ["report.docx"], )"
                      R"("mark": {"trip": ["report.docx"], "photo": [], "travel": []}, )"
                      R"("file": {"report.docx": ["trip"]}})");
}

// A rename onto an existing tag says so in the rename box, then asks before
// merging, naming both tags and how many files change.
void TestTagWindow::mergeAsksFirstNamingTagsAndFiles() {
    QFETCH(QString, newName);
    QFETCH(bool, yes);
    QFETCH(QString, hint);
    QFETCH(QStringList, questions);
    QFETCH(QByteArray, expected);
    OpenTagWindow tags(kSample);
    // The name is queued beforehand, because the box is answered while the menu's loop is still
    // running.
    tags.recorder.textAnswers = QStringList{newName};
    tags.recorder.answerYes = yes;
    QVERIFY(renameByContextMenu(tags, QStringLiteral("work")));

    QCOMPARE(tags.recorder.textHints, QStringList{hint});
    QCOMPARE(tags.recorder.questions, questions);
    QCOMPARE(tags.folder.readData(), expected.isEmpty() ? kSample : expected);
    QVERIFY(tags.recorder.notices.isEmpty());
}

void TestTagWindow::mainWindowOpensIt() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    RecordingInteraction recorder;
    select_window main;
    QTest::mouseClick(main.pushButton_3, Qt::LeftButton);

    // The cast gives null if the button opened some other window, and the next check catches that.
    auto* window = qobject_cast<add_window*>(main.form.data());
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // Without a parent it is a top-level window of its own, not a child drawn inside the main
    // window.
    QVERIFY(!window->parent());
    QCOMPARE(texts(window->tableWidget), (QStringList{"travel", "photo", "work"}));
    QVERIFY(recorder.notices.isEmpty());
}

// `answers` holds what is typed into the rename box, and an empty list stands for cancelling it.
void TestTagWindow::renameFromTheContextMenu_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("answers"); // empty: the text box is cancelled
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QByteArray>("expected"); // empty: data.json untouched
    // "工作" takes over the position of "work", first in `mark_all` and so last in the list. It is
    // not appended like a new tag.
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
    // A rename is held to the same rule on spaces as an addition, with the same notice.
    QTest::newRow("spaced name refused")
        << "photo" << QStringList{"a b"} << QStringList{QStringLiteral("标签不能含有空格！")}
        << QStringList{"travel", "photo", "work"} << QByteArray();
    QTest::newRow("cancelled") << "photo" << QStringList() << QStringList()
                               << QStringList{"travel", "photo", "work"} << QByteArray();
}

// A right click on a tag offers "重命名"; the new name is asked for and the
// tag renamed, or merged, everywhere in one write.
void TestTagWindow::renameFromTheContextMenu() {
    QFETCH(QString, tag);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, notices);
    QFETCH(QStringList, listed);
    QFETCH(QByteArray, expected);
    OpenTagWindow tags(kSample);
    tags.recorder.textAnswers = answers;
    tags.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tags.window));
    const QList<QTableWidgetItem*> found =
        tags.window.tableWidget->findItems(tag, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    const QRect cell = tags.window.tableWidget->visualItemRect(found.first());
    QWidget* viewport = tags.window.tableWidget->viewport();

    // Stays empty if no menu opens, so the comparison below fails with a clear difference. The
    // shared helper does not report the entry's text, so the menu is driven here directly.
    QString offered;
    QTimer::singleShot(0, [&] { // the menu runs its own loop: answer it as a person would
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Read before the keys are sent, because the menu and its actions may be gone once it
        // closes.
        offered = menu->actions().value(0)->text();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                            viewport->mapToGlobal(cell.center()));
    QApplication::sendEvent(viewport, &event);

    QCOMPARE(offered, QStringLiteral("重命名"));
    // The box opens with the current name, so a small correction does not mean typing it all
    // again.
    QCOMPARE(tags.recorder.textPrompts, QStringList{tag});
    QCOMPARE(tags.recorder.notices, notices);
    QCOMPARE(texts(tags.window.tableWidget), listed);
    QCOMPARE(tags.folder.readData(), expected.isEmpty() ? kSample : expected);
}

using TagWindowChange = std::function<void(OpenTagWindow&)>;
// Lets the function type travel through the QVariant cells of the test table.
Q_DECLARE_METATYPE(TagWindowChange)

void TestTagWindow::undoAndRedoByKeys_data() {
    // Each row carries the change as code, so that one test body can check undo and redo for all
    // four kinds.
    QTest::addColumn<TagWindowChange>("change");
    QTest::addColumn<QString>("undoText");
    QTest::newRow("add") << TagWindowChange([](OpenTagWindow& tags) {
        QTest::keyClicks(tags.window.lineEdit, QStringLiteral("typed"));
        QTest::keyClick(tags.window.lineEdit, Qt::Key_Return);
    }) << QStringLiteral("撤销 添加标签“typed”");
    QTest::newRow("delete") << TagWindowChange([](OpenTagWindow& tags) {
        // QVERIFY returns from the lambda only. The test goes on after a failure here and stops at
        // its own check that the file changed.
        QVERIFY(clickRow(tags.window, 2)); // work
        QTest::keyClick(tags.window.tableWidget, Qt::Key_Delete);
    }) << QStringLiteral("撤销 删除标签“work”");
    QTest::newRow("rename") << TagWindowChange([](OpenTagWindow& tags) {
        tags.recorder.textAnswers = QStringList{"job"};
        QVERIFY(renameByContextMenu(tags, "work"));
    }) << QStringLiteral("撤销 把标签“work”改名为“job”");
    QTest::newRow("merge") << TagWindowChange([](OpenTagWindow& tags) {
        tags.recorder.textAnswers = QStringList{"travel"};
        QVERIFY(renameByContextMenu(tags, "work"));
    }) << QStringLiteral("撤销 把标签“work”合并到“travel”");
}

// Each change of the tag window goes back with Ctrl+Z and comes again with
// Ctrl+Y and Ctrl+Shift+Z, to the byte, and the list follows.
void TestTagWindow::undoAndRedoByKeys() {
    QFETCH(TagWindowChange, change);
    QFETCH(QString, undoText);
    OpenTagWindow tags(kSample);
    QVERIFY(tags.showActive());
    const QStringList listedBefore = texts(tags.window.tableWidget);
    change(tags);
    const QByteArray after = tags.folder.readData();
    // Without a real change the comparisons after undo would pass for nothing.
    QVERIFY(after != kSample);
    const QStringList listedAfter = texts(tags.window.tableWidget);
    // The action's text names the kind of change and the tags involved; for the merge it names
    // both.
    QCOMPARE(UndoCommands::instance().undoAction()->text(), undoText);

    QVERIFY(tags.showActive()); // again after the rename's menu and box
    // The keys go to the list, not the line edit, where Ctrl+Z would take back typing first.
    QVERIFY(pressKey(tags.window.tableWidget, Qt::Key_Z, Qt::ControlModifier));
    // The line breaks of `kSample` are back as well, so undo restores the earlier text itself and
    // not just equal content.
    QCOMPARE(tags.folder.readData(), kSample);
    QCOMPARE(texts(tags.window.tableWidget), listedBefore);
    QVERIFY(pressKey(tags.window.tableWidget, Qt::Key_Y, Qt::ControlModifier));
    QCOMPARE(tags.folder.readData(), after);
    QCOMPARE(texts(tags.window.tableWidget), listedAfter);
    QVERIFY(pressKey(tags.window.tableWidget, Qt::Key_Z, Qt::ControlModifier));
    // The second undo just before gives Ctrl+Shift+Z something to redo, so both redo shortcuts are
    // tested from the same state.
    QVERIFY(pressKey(tags.window.tableWidget, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    QCOMPARE(tags.folder.readData(), after);
    QVERIFY(tags.recorder.notices.isEmpty());
}

// In the line edit, Ctrl+Z takes back what was typed; with nothing typed
// to take back it undoes the last change.
void TestTagWindow::lineEditUndoesItsTypingFirst() {
    OpenTagWindow tags(kSample);
    QVERIFY(tags.showActive());
    saveTyped(tags.window, "new");
    const QByteArray added = tags.folder.readData();
    tags.window.lineEdit->setFocus();
    // Sent as key clicks because only typing enters the line edit's own undo history; text put in
    // by `setText` could not be taken back.
    QTest::keyClicks(tags.window.lineEdit, QStringLiteral("ab"));
    QVERIFY(pressKey(tags.window.lineEdit, Qt::Key_Z, Qt::ControlModifier));
    QCOMPARE(tags.window.lineEdit->text(), QString());
    // The first Ctrl+Z was used up by the line edit: the tag "new" is still stored.
    QCOMPARE(tags.folder.readData(), added);
    QVERIFY(pressKey(tags.window.lineEdit, Qt::Key_Z, Qt::ControlModifier));
    QCOMPARE(tags.folder.readData(), kSample);
    QVERIFY(!texts(tags.window.tableWidget).contains("new"));
}


// Ctrl+F, then typing: the list keeps the tags holding the text, in any
// case; a tag added meanwhile is judged too; Escape shows them all again.
void TestTagWindow::filterNarrowsTheList() {
    OpenTagWindow tags(kSample);
    QVERIFY(tags.showActive());
    // Looked up by object name, so renaming the widget in the window breaks this test.
    auto* filter = tags.window.findChild<QLineEdit*>("tagFilter");
    QVERIFY(filter);
    QVERIFY(clickRow(tags.window, 0));
    QTest::keyClick(tags.window.tableWidget, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), filter);
    // A capital O still finds "photo" and "work", while "travel" has no such letter.
    QTest::keyClicks(filter, QStringLiteral("O"));
    QCOMPARE(shownTexts(tags.window.tableWidget), (QStringList{"photo", "work"}));
    // The filter now reads "Or", which only "work" contains.
    QTest::keyClicks(filter, QStringLiteral("r"));
    QCOMPARE(shownTexts(tags.window.tableWidget), QStringList{"work"});

    saveTyped(tags.window, "order");
    saveTyped(tags.window, "travel2");
    // The filter is applied to the new tags as well: "order" contains "or" and is shown, "travel2"
    // is added but hidden.
    QCOMPARE(shownTexts(tags.window.tableWidget), (QStringList{"order", "work"}));

    QTest::keyClick(filter, Qt::Key_Escape);
    QCOMPARE(filter->text(), QString());
    // Escape in the filter only clears it and must not close the window as well.
    QVERIFY(tags.window.isVisible());
    QCOMPARE(shownTexts(tags.window.tableWidget), texts(tags.window.tableWidget));
}

// Beside each tag, how many files carry it; the row's text stays the name.
void TestTagWindow::countsStandBesideTheTags() {
    // "b.txt" lists "work" twice but is one file, so "work" counts 2 and not 3; "photo" counts 1,
    // and "travel", which no file carries, 0.
    OpenTagWindow tags(databaseWith({"work", "photo", "travel"},
                                    {{"a.txt", {"work", "photo"}}, {"b.txt", {"work", "work"}}}));
    // An unknown or ambiguous tag gives an invalid QVariant, which equals no number and so fails
    // the comparison.
    const auto countOf = [&](const QString& tag) {
        const QList<QTableWidgetItem*> found =
            tags.window.tableWidget->findItems(tag, Qt::MatchExactly);
        return found.size() == 1 ? found.front()->data(kFileCountRole) : QVariant();
    };
    // Polls because the counts may be filled in after the window has opened. Once this one is
    // there, the others are expected to be there too.
    QTRY_COMPARE(countOf("work"), QVariant(2));
    QCOMPARE(countOf("photo"), QVariant(1));
    QCOMPARE(countOf("travel"), QVariant(0));
    // The counts live in their own data role, so code that reads a row's text still gets the bare
    // tag name.
    QCOMPARE(texts(tags.window.tableWidget), (QStringList{"travel", "photo", "work"}));
}

// Creates the QApplication that the widgets need and runs the class. The moc output is included
// below because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestTagWindow)
#include "tst_add_window.moc"
