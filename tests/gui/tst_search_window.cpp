/*
 * Drives the search window with clicks, keys and events over a data.json written for each test,
 * and checks the lists, the table, the labels and the notices it leaves. The window opens in
 * file-name mode, where a click shows a file's tags; the tag mode gathers chosen tags, and a
 * search then fills the table with the files that match. init() writes known bytes and cleanup()
 * compares the file with them, so a test also fails when data.json was changed behind its back. A
 * test that changes the data must therefore do it through writeData(), or put the same bytes back
 * before it ends.
 */
#include "jsondata.h"
#include "operations.h"
#include "recordinginteraction.h"
#include "search_window.h"
#include "select_window.h"
#include "storeerror.h"
#include "filecounts.h"
#include "tagstore.h"
#include "testdata.h"
#include "views.h"

#include <QFile>
#include <QHelpEvent>
#include <QToolTip>
#include <QScrollBar>
#include <QLineEdit>
#include <QRadioButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Files in `file` stand in an order that sorting would change; ghost.txt is
// recorded but has no tags; mid.png has tags but is not recorded yet; the tag
// alpha.doc shares its name with a file.
const QByteArray kData = R"({"mark_all": ["A", "B", "C", "D", "工作", "alpha.doc"],
 "file_all": ["alpha.doc", "ghost.txt", "zeta.doc", "alpha.doc", "empty.txt"],
 "mark": {"A": [], "B": [], "C": [], "D": [], "工作": [], "alpha.doc": []},
 "file": {"zeta.doc": ["B", "C", "A"], "alpha.doc": ["A"], "empty.txt": [],
          "mid.png": ["工作", "A", "B"]}})";
// All four keys are present and empty: a database that can be read but lists nothing, unlike the
// broken ones further down, which lack a key.
const QByteArray kEmpty = R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})";

// The order of mark_all in kData, which is the order of the left list in tag mode. The two must be
// changed together.
const QStringList kTags{"A", "B", "C", "D", "工作", "alpha.doc"};
// The order of file_all in kData, with alpha.doc twice: the window lists a repeated name as often
// as it is recorded. mid.png is absent because it stands in `file` alone.
const QStringList kRecorded{"alpha.doc", "ghost.txt", "zeta.doc", "alpha.doc", "empty.txt"};
// Stands in the table as a row of its own when a search finds nothing, so such a table has one
// row, not none.
const QString kNoResult = QStringLiteral("未搜索到满足要求的文件！");

// A column without a header item gives kNoItem, which keeps a header that was cleared apart from
// one whose text is empty.
QString headerText(const QTableWidget* table) {
    const QTableWidgetItem* item = table->horizontalHeaderItem(0);
    return item ? item->text() : kNoItem;
}

// Rows emptied by a clear.
QStringList emptyRows(int count) {
    // emptyRows(3) gives kNoItem three times, which is what texts() reads from three rows that
    // have no items.
    QStringList texts;
    for (int row = 0; row < count; ++row)
        texts.append(kNoItem);
    return texts;
}

// Clicks the first row of the left list with this text; false when it is not listed.
bool clickLeft(search_window& window, const QString& text) {
    // The list is asked for at the time of the click, so after a mode switch the helper works on
    // the list now shown. Of a name listed twice, the first row is clicked.
    return clickCell(window.leftList(), cellWithText(window.leftList(), text));
}

// The text must be the one shown: an excluded tag is listed with "不含：" before its name and is not
// found by the bare name.
bool doubleClickChosen(search_window& window, const QString& text) {
    return doubleClickCell(window.listWidget_2, cellWithText(window.listWidget_2, text));
}

// Qt Test hands the event straight to the button, so this works in the many tests that never show
// their window.
void press(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Switches to tag mode and chooses the tags in order.
bool chooseTags(search_window& window, const QStringList& tags) {
    // The button also empties the chosen list, so choosing starts from nothing even when the
    // window is in tag mode already. With no tags given, this press is all that happens.
    press(window.pushButton_2);
    for (const QString& tag : tags)
        if (!clickLeft(window, tag))
            return false;
    return true;
}

// Returns the names of those of the five widgets that are hidden: none in tag mode, all in
// file-name mode. isHidden() tells what the window asked for, where isVisible() would be false for
// all of them in a window that was never shown.
QStringList tagModeOnly(const search_window& window) {
    QStringList hidden;
    const QList<const QWidget*> widgets{window.listWidget_2, window.line_2, window.label_2,
                                        window.pushButton_3, window.pushButton_4};
    for (const QWidget* widget : widgets)
        if (widget->isHidden())
            hidden.append(widget->objectName());
    return hidden;
}

// The order must be that of the list in tagModeOnly(), because the two are compared entry by
// entry.
const QStringList kTagModeWidgets{"listWidget_2", "line_2", "label_2", "pushButton_3",
                                  "pushButton_4"};

} // namespace

// The three members are the state the tests share, and init() sets them anew for each test and
// each data row. `written` is the link between a test and cleanup(): it holds the bytes last put
// into data.json.
class TestSearchWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> folder;
    QByteArray written; // what data.json must still hold; null: no file
    std::unique_ptr<RecordingInteraction> boxes;

    // A null array and an empty one differ here: QByteArray() removes the file, while an array
    // that is empty but not null would write a file of no bytes. The bytes are remembered first,
    // so cleanup() expects the last state asked for.
    void writeData(const QByteArray& bytes) {
        written = bytes;
        if (bytes.isNull())
            folder->removeData();
        else
            folder->writeData(bytes);
    }

private slots:
    void undoByKeysShowsTheTagsAgain();
    void filterFindsNamesByPart();
    void chosenTagsIncludeOrExclude_data();
    void chosenTagsIncludeOrExclude();
    void tagsShowTheirFileCounts();
    void aFoundFileOpensByKeysOrMenu();

    // The folder comes first because writeData() writes into it. A test that needs other data
    // overwrites these bytes before it builds its window, which reads them in its constructor.
    void init() {
        folder = std::make_unique<TestProgramFolder>();
        writeData(kData);
        boxes = std::make_unique<RecordingInteraction>();
    }

    // The window only reads: data.json is never written, whatever happened.
    void cleanup() {
        boxes.reset(); // first: the real boxes are back even when a check below fails
        // The file's existence is compared as well as its bytes: readData() is expected to give an
        // empty array for no file, which an emptied file would match too.
        QCOMPARE(QFile::exists(folder->jsonPath()), !written.isNull());
        QCOMPARE(folder->readData(), written.isNull() ? QByteArray() : written);
        folder.reset();
    }

    void formIsBuiltInOrder() {
        search_window window;
        QCOMPARE(window.windowTitle(), QStringLiteral("查找文件"));
        QCOMPARE(window.size(), QSize(1457, 1028));
        QVERIFY(!window.parent());

        QStringList names;
        // findChildren() goes down the tree in the order the children were added, so the expected
        // list changes when a widget is created earlier or gets another parent. Names beginning
        // with "qt_" belong to Qt's own inner widgets, such as viewports, and are left out.
        for (const QWidget* widget : window.findChildren<QWidget*>())
            if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_"))
                names.append(widget->objectName());
        QCOMPARE(names, (QStringList{"groupBox", "pushButton", "pushButton_2", "pushButton_3",
                                     "pushButton_4", "groupBox_3", "frame", "listWidget_2",
                                     "line_2", "listWidget", "label", "label_2", "listFilter", "fileList",
                                     "allTags", "anyTag", "line", "frame_2", "label_3",
                                     "tableWidget", "label_4"}));

        QCOMPARE(window.groupBox->title(), QStringLiteral("菜单"));
        QCOMPARE(window.groupBox_3->title(), QStringLiteral("筛选"));
        QCOMPARE(window.pushButton->text(), QStringLiteral("文件名筛选"));
        QCOMPARE(window.pushButton_2->text(), QStringLiteral("标签名筛选"));
        QCOMPARE(window.pushButton_3->text(), QStringLiteral("开始筛选"));
        QCOMPARE(window.pushButton_4->text(), QStringLiteral("清除筛选"));
        QCOMPARE(window.groupBox->minimumHeight(), 100);
        for (auto* button :
             {window.pushButton, window.pushButton_2, window.pushButton_3, window.pushButton_4})
            QCOMPARE(button->minimumHeight(), 60);
        QCOMPARE(window.frame->maximumWidth(), 300);
        QCOMPARE(window.line->frameShape(), QFrame::VLine);
        QCOMPARE(window.line_2->frameShape(), QFrame::VLine);

        QCOMPARE(window.horizontalLayout->count(), 5);
        QSpacerItem* spacer = window.horizontalLayout->itemAt(4)->spacerItem();
        // spacerItem() is null when the entry is a widget or a layout, and the next lines use the
        // pointer.
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), QSize(1008, 20));
        QCOMPARE(spacer->expandingDirections(), Qt::Horizontal);

        // Gives the widget's place as row, column, rows spanned and columns spanned. {1, 0, 1, 3}
        // for label_4 thus means the second row, from the first column across all three.
        const auto cell = [](QGridLayout* grid, QWidget* widget) {
            int row, column, rows, columns;
            grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
            return QList<int>{row, column, rows, columns};
        };
        QCOMPARE(cell(window.gridLayout, window.label), (QList<int>{0, 0, 1, 1}));
        QCOMPARE(cell(window.gridLayout, window.label_2), (QList<int>{0, 2, 1, 1}));
        // The left list stands under its filter, where the form puts the list.
        QLayout* left = window.gridLayout->itemAtPosition(1, 0)->layout();
        // layout() is null when a plain widget stands in the cell, so this fails before the
        // entries are read. Both left lists sit in the same layout, and the mode decides which of
        // them is shown.
        QVERIFY(left && left->count() == 3);
        QCOMPARE(left->itemAt(0)->widget(), window.findChild<QWidget*>("listFilter"));
        QCOMPARE(left->itemAt(1)->widget(), window.listWidget);
        QCOMPARE(left->itemAt(2)->widget(), window.fileList); // file-name mode's in its place
        QCOMPARE(cell(window.gridLayout, window.line_2), (QList<int>{1, 1, 1, 1}));
        QCOMPARE(cell(window.gridLayout, window.listWidget_2), (QList<int>{1, 2, 1, 1}));
        QCOMPARE(cell(window.gridLayout_2, window.frame), (QList<int>{0, 0, 1, 1}));
        QCOMPARE(cell(window.gridLayout_2, window.line), (QList<int>{0, 1, 1, 1}));
        QCOMPARE(cell(window.gridLayout_2, window.frame_2), (QList<int>{0, 2, 1, 1}));
        // The count of files listed, under both frames.
        QCOMPARE(cell(window.gridLayout_2, window.label_4), (QList<int>{1, 0, 1, 3}));
        QCOMPARE(window.gridLayout->itemAt(window.gridLayout->indexOf(window.label))->alignment(),
                 Qt::AlignHCenter);
        QCOMPARE(window.verticalLayout_2->itemAt(0)->widget(), window.label_3);
        QCOMPARE(window.verticalLayout_2->itemAt(0)->alignment(), Qt::AlignHCenter);
        QCOMPARE(window.verticalLayout_2->itemAt(1)->widget(), window.tableWidget);

        QTableWidget* table = window.tableWidget;
        QCOMPARE(table->columnCount(), 1);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The header is hidden, yet its item still has a text, which other tests read through
        // headerText() to tell a filled table from a cleared one.
        QVERIFY(table->horizontalHeader()->isHidden());
        QVERIFY(table->horizontalHeader()->stretchLastSection());
        QVERIFY(!table->verticalHeader()->isHidden());
        QVERIFY(!table->verticalHeader()->stretchLastSection());
    }

    // Which widgets and texts each sequence of mode buttons leaves.
    void modes_data() {
        // Each entry of `presses` is one mode button, "tags" or "files"; an empty list stands for
        // the window as it opens. The column names are repeated in modes(), where QTEST looks the
        // expected values up by them.
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("modeLabel");
        QTest::addColumn<QString>("leftLabel");
        QTest::addColumn<QString>("chosenLabel");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("left");

        const QString fileMode = QStringLiteral("文件名筛选模式");
        const QString tagMode = QStringLiteral("标签名筛选模式");
        const QString files = QStringLiteral("文件列表");
        const QString tags = QStringLiteral("全部标签");
        // label_2 has two wordings: this one from the form, until the tag mode is first entered,
        // and the next one from then on. The row "file mode again" never enters the tag mode and
        // so expects the form's.
        const QString formChosen = QStringLiteral("已选择标签");
        const QString chosen = QStringLiteral("已选择的标签");

        QTest::newRow("opened") << QStringList{} << fileMode << files << formChosen
                                << kTagModeWidgets << kRecorded;
        QTest::newRow("tag mode") << QStringList{"tags"} << tagMode << tags << chosen
                                  << QStringList{} << kTags;
        // label_2 keeps the text the tag mode gave it.
        QTest::newRow("tag then file mode") << QStringList{"tags", "files"} << fileMode << files
                                            << chosen << kTagModeWidgets << kRecorded;
        QTest::newRow("file mode again") << QStringList{"files"} << fileMode << files << formChosen
                                         << kTagModeWidgets << kRecorded;
        QTest::newRow("tag mode twice")
            << QStringList{"tags", "tags"} << tagMode << tags << chosen << QStringList{} << kTags;
    }

    void modes() {
        QFETCH(QStringList, presses);
        search_window window;
        // Any word but "tags" presses the file-name button, so a misspelt entry in the data would
        // pass for "files".
        for (const QString& mode : presses)
            press(mode == "tags" ? window.pushButton_2 : window.pushButton);

        QTEST(window.label_3->text(), "modeLabel");
        QTEST(window.label->text(), "leftLabel");
        QTEST(window.label_2->text(), "chosenLabel");
        QTEST(tagModeOnly(window), "hidden");
        QTEST(texts(window.leftList()), "left");
        QCOMPARE(window.tableWidget->rowCount(), 0);
        QVERIFY(window.listWidget_2->count() == 0);
        QVERIFY(boxes->notices.isEmpty());
    }

    void emptyDatabase() {
        // Must come before the window, whose constructor reads the file.
        writeData(kEmpty);
        search_window window;
        QCOMPARE(window.label_3->text(), QStringLiteral("文件名筛选模式"));
        // The row count is taken from the model because leftList() returns a different view in
        // each mode.
        QCOMPARE(window.leftList()->model()->rowCount(), 0);
        QCOMPARE(window.tableWidget->rowCount(), 0);

        press(window.pushButton_2);
        QCOMPARE(window.leftList()->model()->rowCount(), 0);
        // With no tag chosen a search lists all keys of `file`. There are none here, so even this
        // search ends in the row that says so.
        press(window.pushButton_3);
        QCOMPARE(texts(window.tableWidget), QStringList{kNoResult});
        QCOMPARE(window.tableWidget->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
        QVERIFY(boxes->notices.isEmpty());
    }

    // A click on a recorded name shows that file's tags, and nothing new when
    // the name is not a key of `file`.
    void fileNameClicks_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QStringList>("chosen");

        QTest::newRow("tags in stored order")
            << QStringList{"zeta.doc"} << QStringList{"B", "C", "A"} << QStringList{"zeta.doc"};
        // zeta.doc fills three rows and alpha.doc needs one, so the other two must go; left in
        // place they would read as tags of alpha.doc.
        QTest::newRow("fewer tags drop the rows beyond")
            << QStringList{"zeta.doc", "alpha.doc"} << QStringList{"A"}
            << QStringList{"zeta.doc", "alpha.doc"};
        // ghost.txt is recorded but is no key of `file`, so the three tags of zeta.doc stay in the
        // table. The name is collected all the same.
        QTest::newRow("not a key of file: table as before")
            << QStringList{"zeta.doc", "ghost.txt"} << QStringList{"B", "C", "A"}
            << QStringList{"zeta.doc", "ghost.txt"};
        QTest::newRow("not a key, first click")
            << QStringList{"ghost.txt"} << QStringList{} << QStringList{"ghost.txt"};
        // Unlike ghost.txt, empty.txt is a key whose list is empty, so the table goes down to no
        // rows instead of staying as it was.
        QTest::newRow("empty tag list: no rows")
            << QStringList{"zeta.doc", "empty.txt"} << QStringList{}
            << QStringList{"zeta.doc", "empty.txt"};
        // The third click shows the tag of alpha.doc again but neither adds the name a second time
        // nor moves it behind zeta.doc.
        QTest::newRow("same name twice: collected once")
            << QStringList{"alpha.doc", "zeta.doc", "alpha.doc"} << QStringList{"A"}
            << QStringList{"alpha.doc", "zeta.doc"};
    }

    void fileNameClicks() {
        QFETCH(QStringList, clicks);
        search_window window;
        for (const QString& name : clicks)
            QVERIFY(clickLeft(window, name));
        QTEST(texts(window.tableWidget), "table");
        for (int row = 0; row < window.tableWidget->rowCount(); ++row)
            QCOMPARE(window.tableWidget->item(row, 0)->textAlignment(), int(Qt::AlignCenter));
        // The hidden chosen list collects the clicked names.
        QTEST(texts(window.listWidget_2), "chosen");
        // The header keeps this text in all the rows of the data, also where no click has filled
        // the table.
        QCOMPARE(headerText(window.tableWidget), QStringLiteral("搜索结果"));
        QVERIFY(boxes->notices.isEmpty());
    }

    void tagClickFillsTableWhenTagIsAFileName() {
        search_window window;
        // A click in tag mode looks the text up in `file` too. "C" is no key and leaves the table
        // alone; "alpha.doc" is both tag and file, so its one tag, A, appears.
        QVERIFY(chooseTags(window, {"C", "alpha.doc"}));
        QCOMPARE(texts(window.listWidget_2), (QStringList{"C", "alpha.doc"}));
        QCOMPARE(texts(window.tableWidget), QStringList{"A"});
    }

    void chosenListOrder() {
        search_window window;
        // The second clicks on A and B add nothing, so the list holds each tag once, in the order
        // of the first clicks.
        QVERIFY(chooseTags(window, {"A", "B", "A", "C", "B"}));
        QCOMPARE(texts(window.listWidget_2), (QStringList{"A", "B", "C"}));
        QVERIFY(doubleClickChosen(window, "A"));
        QCOMPARE(texts(window.listWidget_2), (QStringList{"B", "C"}));
        // A was taken out by the double-click, so choosing it again puts it at the end instead of
        // back in its old place.
        QVERIFY(clickLeft(window, "A"));
        QCOMPARE(texts(window.listWidget_2), (QStringList{"B", "C", "A"}));
        QVERIFY(doubleClickChosen(window, "C"));
        QVERIFY(doubleClickChosen(window, "A"));
        QCOMPARE(texts(window.listWidget_2), (QStringList{"B"}));
        QVERIFY(doubleClickChosen(window, "B"));
        QCOMPARE(window.listWidget_2->count(), 0);
    }

    // The real mouse reaches the slots: a click in the left list, a double-click
    // in the chosen list.
    void mouseClicksReachTheLists() {
        search_window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        press(window.pushButton_2);
        // Row 1 of the tag list is B. Its rectangle is meaningful only because the window has been
        // shown and laid out.
        const QRect tagB = window.listWidget->visualItemRect(window.listWidget->item(1));
        QTest::mouseClick(window.listWidget->viewport(), Qt::LeftButton, {}, tagB.center());
        QCOMPARE(texts(window.listWidget_2), QStringList{"B"});
        const QRect chosenB = window.listWidget_2->visualItemRect(window.listWidget_2->item(0));
        // What a real double-click delivers: a click, then a double-click and a release.
        QWidget* chosen = window.listWidget_2->viewport();
        // One click on a chosen tag switches it to excluded, so the row may read "不含：B" when the
        // double-click comes. The row must go whichever text it has.
        QTest::mouseClick(chosen, Qt::LeftButton, {}, chosenB.center());
        QTest::mouseDClick(chosen, Qt::LeftButton, {}, chosenB.center());
        QTest::mouseRelease(chosen, Qt::LeftButton, {}, chosenB.center());
        QCOMPARE(window.listWidget_2->count(), 0);
    }

    // Scrolled by the wheel, a click far down either list acts on the row
    // under the pointer: a tag chosen on the left, a chosen one taken back.
    void clicksAfterWheelLandOnTheirRows() {
        QStringList tags;
        // Padding to two digits gives t00 to t79, all of one length, so that no name is the
        // beginning of another.
        for (int i = 0; i < 80; ++i)
            tags << QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'));
        writeData(databaseWith(tags));
        search_window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        press(window.pushButton_2);
        for (const char* tag : {"t70", "t60"}) {
            const QModelIndex cell = cellWithText(window.listWidget, tag);
            QVERIFY(wheelIntoSight(window.listWidget, cell));
            // Shows that the list really has moved. Without an offset, a click that ignored the
            // scrolling would still land on the right row and prove nothing.
            QVERIFY(window.listWidget->verticalScrollBar()->value() > 0);
            QVERIFY(clickCell(window.listWidget, cell));
        }
        QCOMPARE(texts(window.listWidget_2), (QStringList{"t70", "t60"}));

        // The 60 tags t00 to t59 follow t70 and t60 in the chosen list, which then has 62 rows.
        // t50 is in row 52, far enough down to need scrolling before its double-click.
        const QStringList chosen = tags.mid(0, 60);
        for (const QString& tag : chosen)
            QVERIFY(clickLeft(window, tag));
        QVERIFY(doubleClickChosen(window, "t50"));
        QStringList expected = QStringList{"t70", "t60"} + chosen;
        expected.removeOne("t50");
        QCOMPARE(texts(window.listWidget_2), expected);
    }

    // A list longer than is laid out at once answers keys and clicks as soon
    // as the window shows: End reaches the last name, in sight, and a click
    // there shows that file's tags, as does one on the first after Home.
    void aLongFileListAnswersAtOnce() {
        // Numbers decide the tags: files with an even number get A and B, those with an odd one
        // just B. The last, f69999.txt, therefore shows B, and the first, f0.txt, shows A and B.
        constexpr int kFiles = 70000;
        QByteArray names;
        QByteArray files;
        for (int i = 0; i < kFiles; ++i) {
            // The quotes are part of the name here, since it is pasted into the JSON text twice:
            // into file_all and as a key of `file`.
            const QByteArray name = "\"f" + QByteArray::number(i) + ".txt\"";
            names += (i ? ", " : "") + name;
            files += (i ? ", " : "") + name + (i % 2 ? ": [\"B\"]" : ": [\"A\", \"B\"]");
        }
        writeData("{\"mark_all\": [\"A\", \"B\"], \"file_all\": [" + names +
                  "], \"mark\": {\"A\": [], \"B\": []}, \"file\": {" + files + "}}");
        search_window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAbstractItemView* list = window.leftList();
        QVERIFY(focusView(list));
        // The key comes right after the window is exposed, with no wait for the rest of the list
        // to be laid out, so the current row must come from the model and not from what has been
        // drawn.
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentIndex().row(), kFiles - 1);
        const QRect last = list->visualRect(list->currentIndex());
        // A row can be current and still lie outside the viewport; a click at its centre would
        // then hit nothing.
        QVERIFY(list->viewport()->rect().contains(last.center()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, last.center());
        QCOMPARE(texts(window.listWidget_2), QStringList{"f69999.txt"});
        QCOMPARE(texts(window.tableWidget), QStringList{"B"});

        QTest::keyClick(list, Qt::Key_Home);
        const QRect first = list->visualRect(list->currentIndex());
        QVERIFY(list->viewport()->rect().contains(first.center()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(texts(window.listWidget_2), (QStringList{"f69999.txt", "f0.txt"}));
        QCOMPARE(texts(window.tableWidget), (QStringList{"A", "B"}));
    }

    void keyboardMovesWithoutChoosing_data() {
        QTest::addColumn<QString>("list"); // the left list in either mode, or the chosen one
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("row"); // where they lead from the first row
        // Five recorded names, six tags, four chosen tags.
        const std::pair<const char*, int> lists[] = {{"files", 4}, {"tags", 5}, {"chosen", 3}};
        // `last` is the row number counted from 0, so five names give 4. PageDown is expected to
        // reach it as End does, because these short lists fit on one page.
        for (const auto& [list, last] : lists) {
            QTest::addRow("%s, Down", list) << list << QKeySequence(Qt::Key_Down) << 1;
            QTest::addRow("%s, Down, Down, Up", list)
                << list << QKeySequence(Qt::Key_Down, Qt::Key_Down, Qt::Key_Up) << 1;
            QTest::addRow("%s, End", list) << list << QKeySequence(Qt::Key_End) << last;
            QTest::addRow("%s, PageDown", list) << list << QKeySequence(Qt::Key_PageDown) << last;
            QTest::addRow("%s, End, Home", list)
                << list << QKeySequence(Qt::Key_End, Qt::Key_Home) << 0;
        }
    }

    // The keys that move in a list choose nothing, open nothing and show
    // nothing; Return does what a click does on the row they led to, and
    // presses no button.
    void keyboardMovesWithoutChoosing() {
        QFETCH(QString, list);
        QFETCH(QKeySequence, keys);
        QFETCH(int, row);
        search_window window;
        // The chosen list is filled in the order D, C, B, A, so there row 0 is D and row 3 is A.
        // Without either branch the window stays in file-name mode.
        if (list == "tags")
            press(window.pushButton_2);
        else if (list == "chosen")
            QVERIFY(chooseTags(window, {"D", "C", "B", "A"}));
        QAbstractItemView* view =
            list == "chosen" ? window.listWidget_2 : window.leftList();
        QStringList chosen = texts(window.listWidget_2);
        const QStringList results = texts(window.tableWidget);
        QVERIFY(focusView(view));
        // The keys count from here: Down must lead from row 0 to row 1, so a view that took the
        // focus with no current row would shift all expected rows.
        QCOMPARE(view->currentIndex().row(), 0);

        QTest::keySequence(view, keys);
        QCOMPARE(view->currentIndex().row(), row);
        QCOMPARE(texts(window.listWidget_2), chosen);
        QCOMPARE(texts(window.tableWidget), results);
        QCOMPARE(boxes->everything(), QStringList());

        // Read before Return is pressed, because in the chosen list that key changes the very text
        // of the row.
        const QString text = view->model()->index(row, 0).data().toString();
        QTest::keyClick(view, Qt::Key_Return);
        // In the chosen list after End, row 3 turns from A to "不含：A" and the others stay. In
        // either left list nothing was chosen before, so the row's text becomes the one entry.
        if (list == "chosen")
            chosen[row] = QStringLiteral("不含：") + text; // switched, as a click does
        else
            chosen = QStringList{text};
        QCOMPARE(texts(window.listWidget_2), chosen);
        QCOMPARE(boxes->everything(), QStringList());
    }

    void search_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("results");

        // The four keys of `file` in stored order. ghost.txt is recorded but is no key, so even a
        // search without conditions does not find it.
        QTest::newRow("nothing chosen: every key, empty list included")
            << QStringList{} << QStringList{"zeta.doc", "alpha.doc", "empty.txt", "mid.png"};
        // zeta.doc has B, C and A, mid.png has 工作, A and B; alpha.doc has A alone and drops out.
        // Sorted by name, mid.png would come first.
        QTest::newRow("A and B, stored order not sorted")
            << QStringList{"A", "B"} << QStringList{"zeta.doc", "mid.png"};
        QTest::newRow("chosen order does not matter")
            << QStringList{"B", "A"} << QStringList{"zeta.doc", "mid.png"};
        QTest::newRow("one tag") << QStringList{"A"}
                                 << QStringList{"zeta.doc", "alpha.doc", "mid.png"};
        QTest::newRow("non-ASCII tag, file not yet recorded")
            << QStringList{"工作"} << QStringList{"mid.png"};
        QTest::newRow("three tags") << QStringList{"C", "A", "B"} << QStringList{"zeta.doc"};
        QTest::newRow("tag no file carries") << QStringList{"D"} << QStringList{kNoResult};
        QTest::newRow("one tag missing from all")
            << QStringList{"A", "D"} << QStringList{kNoResult};
    }

    void search() {
        QFETCH(QStringList, chosen);
        search_window window;
        QVERIFY(chooseTags(window, chosen));
        press(window.pushButton_3);
        QTEST(texts(window.tableWidget), "results");
        for (int row = 0; row < window.tableWidget->rowCount(); ++row)
            QCOMPARE(window.tableWidget->item(row, 0)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(headerText(window.tableWidget), QStringLiteral("搜索结果"));
        // A search leaves the chosen tags in place, so it can be narrowed by one more click and
        // run again.
        QCOMPARE(texts(window.listWidget_2), chosen);
        QVERIFY(boxes->notices.isEmpty());
    }

    // How many files are listed shows under the lists: in file-name mode the
    // recorded names, after a search its results; nothing else.
    void countOfFilesListed() {
        search_window window;
        const auto count = [&] { return window.label_4->text(); };
        // Entries are counted, not different names: alpha.doc is recorded twice, so the five
        // entries stand for four names.
        QCOMPARE(count(), QStringLiteral("共 5 个文件"));
        press(window.pushButton_2);
        // The tag mode lists no files until a search has run, so the label is empty rather than
        // saying 0.
        QCOMPARE(count(), QString());
        QVERIFY(chooseTags(window, {"A"}));
        press(window.pushButton_3);
        QCOMPARE(count(), QStringLiteral("共 3 个文件"));
        // D joins A, and no file has both. The table then has one row with the sentence, but the
        // count must say 0 and not take that row for a file.
        QVERIFY(clickLeft(window, "D"));
        press(window.pushButton_3);
        QCOMPARE(texts(window.tableWidget), QStringList{kNoResult});
        QCOMPARE(count(), QStringLiteral("共 0 个文件"));
        press(window.pushButton_4);
        QCOMPARE(count(), QString());
        press(window.pushButton);
        QCOMPARE(count(), QStringLiteral("共 5 个文件"));
        QVERIFY(window.label_4->isVisible() || !window.isVisible());
    }

    // A tag longer than its list is elided within the list's width and shows
    // whole in its tooltip, in both lists.
    void longTagsAreElidedWithToolTips() {
        // 65 characters, meant to be wider than the list. The check on horizontalAdvance() below
        // makes sure they are; otherwise the test would pass without anything being elided.
        const QString longTag = QStringLiteral("很长的标签") + QString(60, QLatin1Char('x'));
        writeData(QStringLiteral(R"({"mark_all": ["short", "%1"], "file_all": [], )"
                                 R"("mark": {"short": [], "%1": []}, "file": {}})")
                      .arg(longTag)
                      .toUtf8());
        search_window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(chooseTags(window, {longTag}));
        for (QListWidget* list : {window.listWidget, window.listWidget_2}) {
            const QModelIndex index = cellWithText(list, longTag);
            const QRect row = list->visualRect(index);
            QVERIFY2(row.right() < list->viewport()->width(), qPrintable(list->objectName()));
            QVERIFY(list->fontMetrics().horizontalAdvance(longTag) > row.width());
            QCOMPARE(list->textElideMode(), Qt::ElideRight);
            // The tip of the first list must be gone before the second is asked, since both show
            // the same text and the old one would pass for the new.
            QToolTip::hideText();
            QVERIFY(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }));
            // The event is sent by hand, so no pointer has to rest over the row. It needs the
            // position twice: in the viewport, to find the row, and on the screen, to place the
            // tip.
            QHelpEvent help(QEvent::ToolTip, row.center(),
                            list->viewport()->mapToGlobal(row.center()));
            QApplication::sendEvent(list->viewport(), &help);
            QCOMPARE(QToolTip::text(), longTag);
        }
    }

    // The left list is a snapshot; a search reads data.json afresh.
    void searchSeesChangesMadeMeanwhile() {
        search_window window;
        QVERIFY(chooseTags(window, {"C"}));
        press(window.pushButton_3);
        QCOMPARE(texts(window.tableWidget), QStringList{"zeta.doc"});

        // C deleted in another window.
        writeData(R"({"mark_all": ["A", "B"], "file_all": [], "mark": {"A": [], "B": []},
                      "file": {"zeta.doc": ["B", "A"]}})");
        // zeta.doc no longer has C, so the same chosen tag now finds nothing. The left list still
        // offers C, because it is read again by the mode buttons and not by a search.
        press(window.pushButton_3);
        QCOMPARE(texts(window.tableWidget), QStringList{kNoResult});
        QCOMPARE(texts(window.listWidget), kTags);
    }

    void recordedOnlyAfterSave() {
        search_window window;
        // The left list comes from file_all, where mid.png does not stand; the search reads
        // `file`, where it does. The same file is thus absent from one and found by the other.
        QVERIFY(!texts(window.leftList()).contains("mid.png"));
        QVERIFY(chooseTags(window, {"工作"}));
        press(window.pushButton_3);
        QCOMPARE(texts(window.tableWidget), QStringList{"mid.png"});
    }

    // Clearing keeps the row count: empty, numbered rows.
    void clearKeepsRows_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("modeLabel");
        QTest::newRow("clear button") << "clear" << QStringLiteral("标签名筛选模式");
        QTest::newRow("tag mode again") << "tags" << QStringLiteral("标签名筛选模式");
        QTest::newRow("file mode") << "files" << QStringLiteral("文件名筛选模式");
    }

    void clearKeepsRows() {
        QFETCH(QString, how);
        // One tag on five files, so that the search leaves five rows for the clearing to empty.
        writeData(R"({"mark_all": ["t"], "file_all": [], "mark": {"t": []},
                      "file": {"1": ["t"], "2": ["t"], "3": ["t"], "4": ["t"], "5": ["t"]}})");
        search_window window;
        QVERIFY(chooseTags(window, {"t"}));
        press(window.pushButton_3);
        QCOMPARE(window.tableWidget->rowCount(), 5);

        press(how == "clear"  ? window.pushButton_4
              : how == "tags" ? window.pushButton_2
                              : window.pushButton);
        QCOMPARE(texts(window.tableWidget), emptyRows(5));
        QCOMPARE(window.tableWidget->verticalHeader()->count(), 5);
        // The header's item goes along with the cells', as QTableWidget::clear() does it, while
        // the number of rows and columns stays.
        QCOMPARE(headerText(window.tableWidget), kNoItem);
        QCOMPARE(window.listWidget_2->count(), 0);
        QTEST(window.label_3->text(), "modeLabel");
        if (how == "clear")
            QCOMPARE(texts(window.listWidget), QStringList{"t"});
    }

    // The button of the mode shown reads data.json again and empties the chosen list.
    void sameModeReloads_data() {
        QTest::addColumn<bool>("tagMode");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        // Both copies of the name are expected: reading again keeps duplicates just as opening
        // does.
        QTest::newRow("file names") << false << kRecorded << QStringList{"new.txt", "new.txt"};
        QTest::newRow("tags") << true << kTags << QStringList{"X", "Y"};
    }

    void sameModeReloads() {
        QFETCH(bool, tagMode);
        search_window window;
        QPushButton* button = tagMode ? window.pushButton_2 : window.pushButton;
        press(button);
        QTEST(texts(window.leftList()), "before");
        // value(0) gives an empty string for an empty list, so the click fails the test where an
        // index would run past the end.
        QVERIFY(clickLeft(window, texts(window.leftList()).value(0)));
        // There must be something in the chosen list first, or the check that the button empties
        // it would hold for nothing.
        QCOMPARE(window.listWidget_2->count(), 1);

        writeData(R"({"mark_all": ["X", "Y"], "file_all": ["new.txt", "new.txt"],
                      "mark": {"X": [], "Y": []}, "file": {}})");
        press(button);
        QTEST(texts(window.leftList()), "after");
        QCOMPARE(window.listWidget_2->count(), 0);
    }

    void constructionFails_data() {
        // These rows also serve constructionFailsThroughMainWindow(), so each must be bad enough
        // to stop the constructor in file-name mode. A key that just the tag mode reads would not
        // do.
        QTest::addColumn<QByteArray>("data"); // null: no data.json
        QTest::newRow("no data.json") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"file_all\": [");
        // The byte 0xFF never occurs in UTF-8, so the text cannot be decoded although its JSON
        // structure is complete.
        QTest::newRow("not UTF-8") << QByteArray("{\"file_all\": [\"\xff\"]}");
        QTest::newRow("no file_all") << QByteArray(R"({"mark_all": [], "mark": {}, "file": {}})");
        QTest::newRow("file_all not a list")
            << QByteArray(R"({"mark_all": [], "file_all": {}, "mark": {}, "file": {}})");
        QTest::newRow("not an object") << QByteArray("[]");
    }

    void constructionFails() {
        QFETCH(QByteArray, data);
        writeData(data);
        QVERIFY_EXCEPTION_THROWN(search_window window, StoreError);
        // The constructor throws and shows no notice itself; telling the user is left to whoever
        // opens the window.
        QVERIFY(boxes->notices.isEmpty());
    }

    // The main window keeps the window it holds, which says why it cannot
    // show the data now.
    void constructionFailsThroughMainWindow_data() { constructionFails_data(); }

    void constructionFailsThroughMainWindow() {
        QFETCH(QByteArray, data);
        // The first press must succeed, so it comes while data.json still holds the bytes from
        // init(). The file is broken only after a window is held.
        select_window main;
        press(main.pushButton);
        QDialog* held = main.form.data();
        QVERIFY(qobject_cast<search_window*>(held));
        QVERIFY(held->isVisible());

        writeData(data);
        press(main.pushButton);
        QCOMPARE(boxes->notices.size(), 1);
        QVERIFY2(boxes->notices[0].startsWith(QStringLiteral("无法读取数据。\n")),
                 qPrintable(boxes->notices[0]));
        QCOMPARE(main.form.data(), held);
        QVERIFY(held->isVisible());
        // Counts the search windows visible on the screen, to catch a second one that was shown
        // although the main window does not hold it. Exactly the held one may remain.
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<search_window*>(widget) && widget->isVisible())
                ++shown;
        QCOMPARE(shown, 1);
    }

    // A data.json that cannot be used after the window opened: a notice with the
    // reason, what the action did before reading stays, and the same action
    // works again once the file is fine.
    void unreadableDataLater_data() {
        // The three "AfterFailure" columns give what must stand while the notice has been shown,
        // the two "AfterRecovery" ones what the same action leaves once the data is good again.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("data"); // null: no data.json
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QStringList>("chosenAfterFailure");
        QTest::addColumn<QStringList>("tableAfterFailure");
        QTest::addColumn<QStringList>("leftAfterFailure");
        QTest::addColumn<QStringList>("tableAfterRecovery");
        QTest::addColumn<QStringList>("leftAfterRecovery");

        const QStringList results{"zeta.doc", "alpha.doc", "mid.png"};
        // Three emptied rows, because the table held the three results for A when the mode button
        // cleared it.
        const QStringList cleared = emptyRows(3);
        const QByteArray notJson("{\"file\": ");
        const QByteArray noFile(R"({"mark_all": [], "file_all": [], "mark": {}})");
        const QByteArray noMarkAll(R"({"file_all": [], "mark": {}, "file": {}})");
        const QByteArray noFileAll(R"({"mark_all": [], "mark": {}, "file": {}})");
        const QString click = QStringLiteral("无法读取该文件的标签。");
        const QString search = QStringLiteral("无法完成筛选。");
        const QString tags = QStringLiteral("无法读取标签列表。");
        const QString files = QStringLiteral("无法读取文件列表。");

        // Each of these stops a click as well as a search, since both need `file`. The mode
        // buttons need other lists and get their own rows below.
        const std::pair<const char*, QByteArray> breakages[] = {
            {"missing", QByteArray()}, {"not JSON", notJson}, {"no file", noFile}};
        for (const auto& [name, bytes] : breakages) {
            // The clicked tag joins the chosen list before the file is read, so it stays there
            // after the failure while the table keeps its old results. Repeated on good data, the
            // click shows A, the tag of the file alpha.doc.
            QTest::addRow("click, %s", name)
                << "click" << bytes << click << QStringList{"A", "B", "alpha.doc"} << results
                << kTags << QStringList{"A"} << kTags;
            QTest::addRow("search, %s", name)
                << "search" << bytes << search << QStringList{"A", "B"} << results << kTags
                << QStringList{"zeta.doc", "mid.png"} << kTags;
        }
        // A mode button clears the chosen list, the table and the left list before it reads. After
        // a failure the left list is therefore empty; a second press fills it, and the table keeps
        // its three emptied rows.
        QTest::newRow("tag mode, missing") << "tags" << QByteArray() << tags << QStringList{}
                                           << cleared << QStringList{} << cleared << kTags;
        QTest::newRow("tag mode, no mark_all") << "tags" << noMarkAll << tags << QStringList{}
                                               << cleared << QStringList{} << cleared << kTags;
        QTest::newRow("file mode, not JSON") << "files" << notJson << files << QStringList{}
                                             << cleared << QStringList{} << cleared << kRecorded;
        QTest::newRow("file mode, no file_all") << "files" << noFileAll << files << QStringList{}
                                                << cleared << QStringList{} << cleared << kRecorded;
    }

    void unreadableDataLater() {
        QFETCH(QString, action);
        QFETCH(QByteArray, data);
        QFETCH(QString, sentence);
        search_window window;
        // Tag mode, A and B chosen, the results for A shown.
        QVERIFY(chooseTags(window, {"A"}));
        press(window.pushButton_3);
        // B is clicked after the search, so the table still shows the results for A alone. A later
        // search for A and B must change it to zeta.doc and mid.png.
        QVERIFY(clickLeft(window, "B"));
        QCOMPARE(texts(window.tableWidget), (QStringList{"zeta.doc", "alpha.doc", "mid.png"}));

        // Kept as a function because the same action runs twice, on broken and on good data. The
        // QVERIFY inside returns from this lambda, not from the test.
        const std::function<void()> act = [&] {
            if (action == "click")
                QVERIFY(clickLeft(window, "alpha.doc"));
            else if (action == "search")
                press(window.pushButton_3);
            else
                press(action == "tags" ? window.pushButton_2 : window.pushButton);
        };

        writeData(data);
        QString reason;
        // Reads the same data with the same functions the window's lists rest on, to learn the
        // message expected in the notice. Each breakage has a single cause, so it does not matter
        // which of the calls throws.
        try {
            const Database database = JsonData::read_data();
            tagNames(database);
            recordedFileNames(database);
            filesWithAllTags(database, {});
        } catch (const StoreError& error) {
            reason = error.message();
        }
        // Without this, data that can be read after all would leave the reason empty and the
        // notice would be compared with half a text.
        QVERIFY(!reason.isEmpty());

        act();
        QCOMPARE(boxes->notices, QStringList{sentence + "\n" + reason});
        QTEST(texts(window.listWidget_2), "chosenAfterFailure");
        QTEST(texts(window.tableWidget), "tableAfterFailure");
        QTEST(texts(window.leftList()), "leftAfterFailure");
        // The change of mode shows even when the read fails: after "files" the widgets of the tag
        // mode are hidden, after the other actions all five are still there.
        if (action == "files")
            QCOMPARE(tagModeOnly(window), kTagModeWidgets);
        else
            QCOMPARE(tagModeOnly(window), QStringList{});

        writeData(kData);
        act();
        // Still the one notice from before, so the second attempt went through silently.
        QCOMPARE(boxes->notices.size(), 1);
        QTEST(texts(window.tableWidget), "tableAfterRecovery");
        QTEST(texts(window.leftList()), "leftAfterRecovery");
    }
};

// The search window has no change of its own, but Ctrl+Z there undoes the
// last one made in another window, and its list follows.
void TestSearchWindow::undoByKeysShowsTheTagsAgain() {
    search_window window;
    window.show();
    // A shortcut reaches the active window only, so being shown is not enough here.
    QVERIFY(activateSettled(&window));
    press(window.pushButton_2);
    const QStringList listed = texts(window.listWidget);
    QVERIFY(listed.contains("C"));
    // The change goes through the store and past the window, whose list would stay as it was
    // without the showStoredData() that follows.
    TagStore::ofProgram().deleteTags({"C"}); // as the tag window does
    window.showStoredData();
    QVERIFY(!texts(window.listWidget).contains("C"));

    QVERIFY(pressKey(window.listWidget, Qt::Key_Z, Qt::ControlModifier));
    // Undo must restore the bytes exactly, not just the meaning. cleanup() relies on it too, since
    // `written` still holds kData.
    QCOMPARE(folder->readData(), kData);
    QCOMPARE(texts(window.listWidget), listed);
    QCOMPARE(boxes->notices, QStringList());
}

// "文件名筛选" readies the filter: typing finds the names holding the text,
// in any case, and the count follows; in tag mode it narrows the tags.
void TestSearchWindow::filterFindsNamesByPart() {
    search_window window;
    window.show();
    QVERIFY(activateSettled(&window));
    auto* filter = window.findChild<QLineEdit*>("listFilter");
    QVERIFY(filter);
    press(window.pushButton);
    // The window was in file-name mode already, so the focus is what this press adds; typing can
    // start without a click in the field.
    QCOMPARE(QApplication::focusWidget(), filter);
    // Capitals find "doc" in lower case. Three rows match, as alpha.doc is listed twice, and the
    // count says 3 instead of 5.
    QTest::keyClicks(filter, "DOC");
    QCOMPARE(shownTexts(window.leftList()),
             (QStringList{"alpha.doc", "zeta.doc", "alpha.doc"}));
    QCOMPARE(window.label_4->text(), QStringLiteral("共 3 个文件"));
    // Escape empties the filter and brings all five names back; it must not close the window,
    // which the rest of the test uses.
    QTest::keyClick(filter, Qt::Key_Escape);
    QCOMPARE(shownTexts(window.leftList()), kRecorded);

    press(window.pushButton_2);
    // Finds the tag A as well as alpha.doc. The click below then has to pick the tag in the row as
    // filtered, where alpha.doc is second and not sixth.
    QTest::keyClicks(filter, "a");
    QCOMPARE(shownTexts(window.leftList()), (QStringList{"A", "alpha.doc"}));
    QVERIFY(clickLeft(window, "alpha.doc"));
    QCOMPARE(texts(window.listWidget_2), QStringList{"alpha.doc"});
}

void TestSearchWindow::chosenTagsIncludeOrExclude_data() {
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("excluded"); // clicked once more among the chosen
    QTest::addColumn<bool>("any");
    QTest::addColumn<QStringList>("results");
    // A is on zeta.doc, alpha.doc and mid.png. B is on the first and the last of them, which
    // leaves alpha.doc.
    QTest::newRow("A, not B") << QStringList{"A", "B"} << QStringList{"B"} << false
                              << QStringList{"alpha.doc"};
    QTest::newRow("B or 工作") << QStringList{"B", "工作"} << QStringList{} << true
                              << QStringList{"zeta.doc", "mid.png"};
    // C brings zeta.doc and 工作 brings mid.png, but both have B: an exclusion outweighs any
    // included tag.
    QTest::newRow("C or 工作, not B")
        << QStringList{"C", "工作", "B"} << QStringList{"B"} << true << QStringList{kNoResult};
    // With no included tag all keys of `file` are candidates, and empty.txt is the one without A.
    // ghost.txt has no A either but is no key.
    QTest::newRow("only not A") << QStringList{"A"} << QStringList{"A"} << false
                                << QStringList{"empty.txt"};
    // The first click on C excludes it and the second includes it again, so the search is for A
    // and C together and finds zeta.doc.
    QTest::newRow("excluded twice is included")
        << QStringList{"A", "C"} << QStringList{"C", "C"} << false << QStringList{"zeta.doc"};
}

// A click on a chosen tag switches it to "不含：" and back; "任一" finds the
// files with any one of the included tags; an excluded tag keeps a file out.
void TestSearchWindow::chosenTagsIncludeOrExclude() {
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, excluded);
    QFETCH(bool, any);
    QFETCH(QStringList, results);
    search_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(chooseTags(window, chosen));
    for (const QString& tag : excluded) {
        // The row's text changes with each click. For C clicked twice, the first round finds "C"
        // and the second has to look for "不含：C".
        QModelIndex cell = cellWithText(window.listWidget_2, tag);
        if (!cell.isValid())
            cell = cellWithText(window.listWidget_2, QStringLiteral("不含：") + tag);
        QVERIFY(clickCell(window.listWidget_2, cell));
    }
    // Checked for a single click alone, because two clicks on the same tag cancel each other and
    // leave no prefix to find.
    if (excluded.size() == 1)
        QVERIFY(texts(window.listWidget_2).contains(QStringLiteral("不含：") + excluded.front()));
    auto* anyTag = window.findChild<QRadioButton*>("anyTag");
    auto* allTags = window.findChild<QRadioButton*>("allTags");
    // "All tags" is the state a new window starts in, so the rows with `any` false need no click.
    QVERIFY(anyTag && allTags && allTags->isChecked());
    // The click goes 4 px in from the left edge, on the round indicator. The middle of a button
    // stretched by its layout may lie beyond the text, where a radio button does not react.
    if (any)
        QTest::mouseClick(anyTag, Qt::LeftButton, {}, QPoint(4, anyTag->height() / 2));
    QCOMPARE(anyTag->isChecked(), any);
    press(window.pushButton_3);
    QCOMPARE(texts(window.tableWidget, 0, Gaps::Skipped), results);
}

void TestSearchWindow::tagsShowTheirFileCounts() {
    search_window window;
    press(window.pushButton_2);
    // A tag that is not listed gives an invalid QVariant, which equals none of the counts, so it
    // cannot pass for a tag on 0 files.
    const auto countOf = [&](const QString& tag) {
        const QModelIndex cell = cellWithText(window.listWidget, tag);
        return cell.isValid() ? cell.data(kFileCountRole) : QVariant();
    };
    // The counts may reach the list after its names, so the first comparison is retried until it
    // holds. A is on zeta.doc, alpha.doc and mid.png, hence 3; D is on none and must show 0, not
    // stay without a value.
    QTRY_COMPARE(countOf("A"), QVariant(3));
    QCOMPARE(countOf("B"), QVariant(2));
    QCOMPARE(countOf("D"), QVariant(0));
    QCOMPARE(countOf(QStringLiteral("工作")), QVariant(1));
    // The counts travel in a role of their own: the texts, by which the other tests find and
    // choose tags, stay the bare names.
    QCOMPARE(texts(window.listWidget), kTags);
}

// Ctrl+Return on a name opens the file itself, after a choice among the
// folders where it was seen; so does the context menu's "打开文件".
void TestSearchWindow::aFoundFileOpensByKeysOrMenu() {
    QTemporaryDir older;
    QTemporaryDir newer;
    // The same name in two folders, so that opening it has to ask. The files are empty and closed
    // again at once, as nothing reads them.
    for (const QTemporaryDir* where : {&older, &newer})
        QVERIFY(QFile(QDir(where->path()).filePath("zeta.doc")).open(QIODevice::WriteOnly));
    // The places are recorded outside data.json: cleanup() still expects the bytes from init().
    const TagStore store = TagStore::ofProgram();
    store.recordPlaces(QStringList{"zeta.doc"}, older.path());
    store.recordPlaces(QStringList{"zeta.doc"}, newer.path());
    search_window window;
    window.show();
    QVERIFY(activateSettled(&window));

    QVERIFY(clickLeft(window, "zeta.doc"));
    // The folder recorded last is offered first, so index 0 is `newer` and 1 is `older`. Choosing
    // 1 also shows that the answer is used and not simply the first place.
    boxes->choice = 1; // the older of the two
    QTest::keyClick(window.fileList, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(boxes->pathChoices.size(), 1);
    QCOMPARE(boxes->pathChoices[0].size(), 2);
    QCOMPARE(boxes->openedFiles, QStringList{QDir(older.path()).filePath("zeta.doc")});

    QVERIFY(chooseTags(window, {"C"}));
    press(window.pushButton_3);
    const QModelIndex found = cellWithText(window.tableWidget, "zeta.doc");
    QVERIFY(found.isValid());
    boxes->choice = 0;
    // Queued before the event is sent, because sendEvent() does not return while the menu is open.
    // Down goes to the menu's first entry and Return picks it; if no menu came up nothing is
    // pressed, and the count of opened files below fails.
    QTimer::singleShot(0, [] { // the menu runs its own loop
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    const QPoint at = window.tableWidget->visualRect(found).center();
    // Sent to the viewport with the position of the found row, so the menu is the one for
    // zeta.doc. The global position is where a menu opens.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            window.tableWidget->viewport()->mapToGlobal(at));
    QApplication::sendEvent(window.tableWidget->viewport(), &event);
    QCOMPARE(boxes->openedFiles.size(), 2);
    // With choice 0 this is the newer folder's file, so the menu takes the same way through the
    // question as Ctrl+Return does.
    QCOMPARE(boxes->openedFiles[1], QDir(newer.path()).filePath("zeta.doc"));
    QCOMPARE(boxes->notices, QStringList());
}

QTEST_MAIN(TestSearchWindow)
#include "tst_search_window.moc"
