/*
 * Drives the folder window through its own buttons, table, filters and keys, and checks what the
 * two columns, the editor, the message boxes and the stored data.json hold afterwards. A test
 * first sets up the program folder with its database, then the recorder that answers and records
 * the boxes, then the window, and queues an answer before the click that asks for it. The database
 * on disk is the state shared between window, editor and test: a test rewrites it to play another
 * program and reads it back to see what a press stored. Two tests leave the window out and work on
 * the shared name list and its sorting directly.
 */
#include "edit_file_window.h"
#include "edit_window.h"
#include "namelist.h"
#include "naturalorder.h"
#include "recordinginteraction.h"
#include "tablefill.h"
#include "testdata.h"
#include "views.h"

#include "apppaths.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <numeric>

namespace {

// These texts are compared with the window's character by character, so a wording changed there
// has to be changed here as well.
const QString kPlaceholder = QStringLiteral("此处为文件夹路径");
const QString kSaved = QStringLiteral("数据已保存！");
const QString kNoEntry = QStringLiteral("请选择要编辑的文件哟！");
const QString kNoEditor = QStringLiteral("出错了！如果没自定义标签请先自定义标签！");

// A folder of entries; a name ending in "/" is made a subfolder.
class EntryFolder {
public:
    // Without names the folder is simply empty. A QVERIFY that fails inside add returns from add
    // alone: the test is marked as failed, but the remaining names are still made.
    explicit EntryFolder(const QStringList& names = {}) {
        for (const QString& name : names)
            add(name);
    }

    // Returns void because QVERIFY leaves the function with a plain return.
    void add(const QString& name) {
        // "c/" becomes the subfolder "c": chopped(1) drops the slash. mkdir makes a single level,
        // so "a/b/" needs "a" to be there already.
        if (name.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir(dir_.path()).mkdir(name.chopped(1)));
            return;
        }
        // Opening for writing is enough to create the file. It stays empty and is closed when the
        // QFile goes out of scope, as the tests look at names and not at contents.
        QFile file(dir_.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QString path() const { return dir_.path(); }

    // The names in the order the file system gives them.
    QStringList listing() const {
        return QDir(path()).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    }

private:
    // Removes the folder and its contents when it is destroyed. The test of a vanished folder
    // relies on this when it resets its EntryFolder early.
    QTemporaryDir dir_;
};

// Makes a folder refuse new files for as long as it lives: by its permissions,
// or, for root, who is not held by them, by the immutable flag.
class LockedFolder {
public:
    // Takes away the right to write but keeps reading and entering, so that files already there
    // can still be read. The result is tried out rather than assumed, and chattr is called only
    // when a file could still be made. The constructor reports no failure, so a test has to ask
    // isLocked and skip if it is false.
    explicit LockedFolder(const QString& path) : path_(path) {
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
        if (refusesFiles())
            return;
        // Only exit code 0 counts. If chattr is missing or may not set the flag, execute gives
        // another value and the destructor has no flag to clear.
        immutable_ =
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    // The lock has to be gone before the folder's owner tries to remove the folder, so a
    // LockedFolder is declared after that owner and is thereby destroyed before it.
    ~LockedFolder() {
        // The flag is cleared first, since the permissions of an immutable folder cannot be
        // changed.
        if (immutable_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Tries again at each call instead of remembering what the constructor found.
    bool isLocked() const { return refusesFiles(); }

private:
    // Finds out by making a file, because permission bits alone say nothing about root or the
    // immutable flag. The file is removed again, so the folder is left as it was, provided it
    // holds no entry called "probe" of its own.
    bool refusesFiles() const {
        QFile probe(QDir(path_).filePath(QStringLiteral("probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.close();
        probe.remove();
        return false;
    }

    QString path_;
    // True only when the flag was set here, so that the destructor never clears one it did not
    // set.
    bool immutable_ = false;
};

// A database whose `file` holds the given keys, each with the tag work.
QByteArray databaseWithFiles(const QStringList& keys) {
    // Keys a and b give "a": ["work"], "b": ["work"]. They are put in unescaped, so a key must
    // hold no quote or backslash, or the result is no longer valid JSON.
    QStringList members;
    for (const QString& key : keys)
        members << QStringLiteral("\"%1\": [\"work\"]").arg(key);
    // file_all and the list of work stay empty although file holds tagged entries: this is the
    // state before a save has brought the derived lists up to date. Tests compare these bytes with
    // the stored file, so the spacing matters too.
    return QStringLiteral("{\"mark_all\": [\"work\"], \"file_all\": [], \"mark\": {\"work\": []}, "
                          "\"file\": {%1}}")
        .arg(members.join(QStringLiteral(", ")))
        .toUtf8();
}

// Texts must fill a column from row 0 with no gap.
int filledRows(const QTableWidget* table, int column) {
    // Counts up to the first cell without an item, so it equals the number of texts only if they
    // are packed at the top. Items in rows 0 and 2 give 1, while reading the texts with gaps
    // skipped would give 2.
    int row = 0;
    while (row < table->rowCount() && table->item(row, column))
        ++row;
    return row;
}

// Counts the cells that hold an item, even one with an empty text. The row count cannot stand in
// for this, because the table keeps its rows when its cells are emptied.
int itemCount(const QTableWidget* table) {
    int count = 0;
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < table->columnCount(); ++column)
            count += table->item(row, column) ? 1 : 0;
    return count;
}

// A column without a header item gives a null string, so the list has one text for each column and
// a missing header shows up as a difference.
QStringList headerTexts(const QTableWidget* table) {
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem* item = table->horizontalHeaderItem(column);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

// The order is that of the columns: 0 holds the tagged entries and 1 the untagged ones, and the
// tests use these numbers directly.
const QStringList kHeaders{QStringLiteral("已标记文件"), QStringLiteral("未标记文件")};

// The answer is queued first because the click is handled before mouseClick returns, and the
// chooser takes its answer during that time. An empty folder stands for a cancelled chooser.
void chooseFolder(edit_window& window, RecordingInteraction& recorder, const QString& folder) {
    recorder.folderAnswers << folder;
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
}

// Goes through the model's index and not through an item, so a cell that holds nothing can be
// clicked too. The result belongs in a QVERIFY, otherwise a click that failed goes unnoticed.
bool clickAt(edit_window& window, int row, int column) {
    return clickCell(window.tableWidget, window.tableWidget->model()->index(row, column));
}

// A folder window listing a folder of `entries`, on a database whose `file`
// holds `fileKeys`; its boxes recorded.
struct ListedFolder {
    // The body runs once all four members are built, so the database and the entries are on disk
    // before the folder is chosen.
    ListedFolder(const QStringList& fileKeys, const QStringList& entries)
        : program(databaseWithFiles(fileKeys)), folder(entries) {
        chooseFolder(window, recorder, folder.path());
    }
    // The order of the members matters. They are built from top to bottom and destroyed from
    // bottom to top, so the window goes first, while the recorder and both folders it may still
    // use are there.
    TestProgramFolder program;
    EntryFolder folder;
    RecordingInteraction recorder;
    edit_window window;
};

} // namespace

// Qt Test calls the private slots in the order they are declared here. A slot whose name ends in
// _data is not a test but fills the table for the test of that name, which then runs once for each
// row. The class has no members, so tests share nothing through it and each builds its own folders
// and windows.
class TestFolderWindow : public QObject {
    Q_OBJECT

private slots:
    void sortedInRunsAsAtOnce();
    void undoAndRedoByKeysMoveTheEntry();
    void keepsItsPlaceAndFollowsOutsideChanges();
    void filtersNarrowEachColumn();
    void startsEmptyWithHeadersAndReadOnlyTable();
    void formKeepsItsOrderAndLayout();

    void listsTaggedAndUntagged_data();
    void listsTaggedAndUntagged();
    void tagsFromAnotherFolderCount();

    void chooserStartsAtProgramFolderThenLastChoice();
    void unlistableFolderEmptiesCellsKeepsRowCount_data();
    void unlistableFolderEmptiesCellsKeepsRowCount();
    void unreadableDatabaseKeepsRowsEmpty_data();
    void unreadableDatabaseKeepsRowsEmpty();

    void clickChoosesCellText();
    void keyboardMovesWithoutChoosing_data();
    void keyboardMovesWithoutChoosing();
    void signListsAgainOnlyForOne_data();
    void signListsAgainOnlyForOne();

    void saveUpdatesDerivedListsOnceAndCloses();
    void saveFailureIsToldAndLeavesFileWhole_data();
    void saveFailureIsToldAndLeavesFileWhole();
    void saveFailsWhenFolderIsReadOnly();
    void failedSaveListsWhatIsStored();

    void editWithoutEntryAsksForOne();
    void editWithoutTagListKeepsEditorBefore_data();
    void editWithoutTagListKeepsEditorBefore();
    void namesShowAsText();
    void longFolderPathNeverWidensTheWindow();
    void sharedNameItemsActAsPlainItems();
    void longNamesShowInFullAsToolTips();
    void editOpensEditorForChosenEntry();
    void editAfterWheelOpensTheClickedEntry_data();
    void editAfterWheelOpensTheClickedEntry();
    void severalEntriesOpenOneEditor_data();
    void severalEntriesOpenOneEditor();
    void editActsOnHighlightedEntry_data();
    void editActsOnHighlightedEntry();
    void editByKeyboardAlone();
    void cancelledChoiceKeepsWhatWasShown();
};

// Checks a window that was built but given no folder, the starting point that the other tests take
// for granted.
void TestFolderWindow::startsEmptyWithHeadersAndReadOnlyTable() {
    TestProgramFolder program;
    RecordingInteraction recorder;
    edit_window window;

    QCOMPARE(window.windowTitle(), QStringLiteral("选择文件"));
    QVERIFY(!window.parent());
    QVERIFY(!window.isVisible());
    QCOMPARE(window.label_2->text(), kPlaceholder);
    // label_8 holds the text of the chosen entry. It has no parent, so it appears nowhere in the
    // window; later tests read it to learn what a click chose.
    QVERIFY(window.label_8);
    QVERIFY(window.label_8->text().isEmpty());
    QVERIFY(!window.label_8->parent());
    // The editor is first made when "编辑" is pressed, so form is null until then.
    QVERIFY(!window.form);
    QCOMPARE(window.tableWidget->rowCount(), 0);
    QCOMPARE(window.tableWidget->columnCount(), 2);
    QCOMPARE(headerTexts(window.tableWidget), kHeaders);
    // Without edit triggers neither a double-click nor typing can change a name in place, which
    // leaves the double-click free to open the editor.
    QCOMPARE(window.tableWidget->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Stretch divides the width between the two columns, so they follow the window when it is
    // resized.
    QCOMPARE(window.tableWidget->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    QCOMPARE(window.tableWidget->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    // The constructor reads nothing: no data.json is needed.
    QVERIFY(recorder.notices.isEmpty());
}

void TestFolderWindow::formKeepsItsOrderAndLayout() {
    TestProgramFolder program;
    edit_window window;

    // Read before the window is shown, so this is the size the form asks for and not one a window
    // manager gave it.
    QCOMPARE(window.size(), QSize(950, 867));
    // The focus runs from the path's button through the filters and the
    // table to the buttons below it.
    QList<QWidget*> expected{window.pushButton,
                             window.findChild<QWidget*>("taggedFilter"),
                             window.findChild<QWidget*>("untaggedFilter"),
                             window.tableWidget,
                             window.pushButton_2,
                             window.pushButton_3,
                             window.pushButton_4};
    // The focus chain is a ring through all the child widgets, labels and frames included. Walking
    // it from the window until it comes round again and keeping just the expected ones checks
    // their relative order, whatever stands between them.
    QList<QWidget*> chain;
    for (QWidget* widget = window.nextInFocusChain(); widget != &window;
         widget = widget->nextInFocusChain())
        if (expected.contains(widget))
            chain << widget;
    QCOMPARE(chain, expected);

    // The lambda below writes its results into these four through its reference capture, so a
    // single set serves all the calls.
    int row, column, rowSpan, columnSpan;
    const auto position = [&](QGridLayout* grid, QWidget* widget) {
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
        return QList<int>{row, column, rowSpan, columnSpan};
    };
    QCOMPARE(position(window.gridLayout_3, window.frame), (QList<int>{0, 0, 1, 1}));
    QCOMPARE(position(window.gridLayout_3, window.frame_2), (QList<int>{1, 0, 1, 1}));
    QCOMPARE(position(window.gridLayout_3, window.frame_3), (QList<int>{2, 0, 1, 1}));
    // Read as row, column, rows covered, columns covered: the path takes columns 0 and 1 of row 2,
    // the button beside it column 2, and the label in row 0 runs across all three.
    QCOMPARE(position(window.gridLayout, window.label_2), (QList<int>{2, 0, 1, 2}));
    QCOMPARE(position(window.gridLayout, window.pushButton), (QList<int>{2, 2, 1, 1}));
    QCOMPARE(position(window.gridLayout, window.label), (QList<int>{0, 0, 1, 3}));
    QCOMPARE(position(window.gridLayout_2, window.tableWidget), (QList<int>{3, 1, 1, 1}));
    QCOMPARE(position(window.gridLayout_2, window.frame_4), (QList<int>{4, 1, 1, 1}));
    // A spacer on either side keeps "保存" and "关闭" together between them, so the order of the four
    // items is part of the layout.
    QCOMPARE(window.horizontalLayout->count(), 4);
    QVERIFY(window.horizontalLayout->itemAt(0)->spacerItem());
    QCOMPARE(window.horizontalLayout->itemAt(1)->widget(), window.pushButton_3);
    QCOMPARE(window.horizontalLayout->itemAt(2)->widget(), window.pushButton_4);
    QVERIFY(window.horizontalLayout->itemAt(3)->spacerItem());
    QCOMPARE(window.pushButton_3->text(), QStringLiteral("保存"));
    QCOMPARE(window.pushButton_4->text(), QStringLiteral("关闭"));
    QCOMPARE(window.pushButton_2->text(), QStringLiteral("编辑"));
    QCOMPARE(window.pushButton->text(), QStringLiteral("选择文件夹"));
}

void TestFolderWindow::listsTaggedAndUntagged_data() {
    // Each row gives the names to create, the keys that file holds, and the expected content of
    // the two columns from top to bottom.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("fileKeys");
    // Both columns by name, as Explorer shows them: "2" before "10", any case.
    QTest::addColumn<QStringList>("tagged");
    QTest::addColumn<QStringList>("untagged");

    // A key counts only if the folder has an entry of that name. c is found as a subfolder, while
    // x.doc matches nothing and gets no row.
    QTest::newRow("subfolder tagged, unknown key ignored")
        << QStringList{"b.txt", "a.txt", "c/"} << QStringList{"c", "x.doc"} << QStringList{"c"}
        << QStringList{"a.txt", "b.txt"};
    // The keys come as y, q, x, but the column shows x before y: its order is by name and not by
    // position in the database.
    QTest::newRow("tagged by name, not in the order of file")
        << QStringList{"x", "y", "w"} << QStringList{"y", "q", "x"} << QStringList{"x", "y"}
        << QStringList{"w"};
    // Compared character by character, "file10.txt" would come before "File2.txt" if case were
    // ignored, and with case "File2.txt" would even precede "file1.txt". By value the untagged
    // ones run 1, then 2.
    QTest::newRow("numbers by their value, letters in any case")
        << QStringList{"file10.txt", "File2.txt", "file1.txt", "IMG_0003.JPG", "img_20.jpg",
                       "b", "A"}
        << QStringList{"file10.txt", "IMG_0003.JPG"} << QStringList{"file10.txt", "IMG_0003.JPG"}
        << QStringList{"A", "b", "file1.txt", "File2.txt", "img_20.jpg"};
    // On Unix a leading dot hides an entry. Such entries are listed all the same, and a hidden
    // subfolder can be tagged like any other.
    QTest::newRow("hidden entries listed")
        << QStringList{".hidden", ".config/", "shown"} << QStringList{".config"}
        << QStringList{".config"} << QStringList{".hidden", "shown"};
    // Sorting ignores letter case, but the lookup in file does not: the key report.txt leaves
    // Report.txt untagged.
    QTest::newRow("letter case differs") << QStringList{"Report.txt"} << QStringList{"report.txt"}
                                         << QStringList{} << QStringList{"Report.txt"};
    // Spaces, commas and colons in a name are plain characters, though the last two also separate
    // values in JSON.
    QTest::newRow("spaces and non-ASCII")
        << QStringList{"报告 1.docx", "a, b: c"} << QStringList{"报告 1.docx"}
        << QStringList{"报告 1.docx"} << QStringList{"a, b: c"};
    // With each entry tagged the right column stays empty, while the table still has two rows.
    QTest::newRow("all tagged") << QStringList{"a", "b"} << QStringList{"b", "a"}
                                << QStringList{"a", "b"} << QStringList{};
    QTest::newRow("empty folder") << QStringList{} << QStringList{"a"} << QStringList{}
                                  << QStringList{};
}

void TestFolderWindow::listsTaggedAndUntagged() {
    QFETCH(QStringList, entries);
    QFETCH(QStringList, fileKeys);
    QFETCH(QStringList, tagged);
    QFETCH(QStringList, untagged);

    // Built by the same function that fills the database in ListedFolder, so the comparison at the
    // end is byte for byte against what was stored before the listing.
    const QByteArray before = databaseWithFiles(fileKeys);
    ListedFolder listed(fileKeys, entries);

    QCOMPARE(listed.window.label_2->text(), QDir::toNativeSeparators(listed.folder.path()));
    // There is a row for each entry of the folder, not just as many as the longer column needs. In
    // the first data row one tagged and two untagged entries make three rows.
    QCOMPARE(listed.window.tableWidget->rowCount(), entries.size());
    QCOMPARE(headerTexts(listed.window.tableWidget), kHeaders);
    // Reading with gaps skipped checks the names and their order, and filledRows then checks that
    // no empty cell lies between them. Either check alone would let a gap or a wrong name pass.
    QCOMPARE(texts(listed.window.tableWidget, 0, Gaps::Skipped), tagged);
    QCOMPARE(filledRows(listed.window.tableWidget, 0), tagged.size());
    QCOMPARE(texts(listed.window.tableWidget, 1, Gaps::Skipped), untagged);
    QCOMPARE(filledRows(listed.window.tableWidget, 1), untagged.size());
    // Cells past the end of a column hold no item, so they are passed over here.
    for (int row = 0; row < listed.window.tableWidget->rowCount(); ++row)
        for (int column = 0; column < 2; ++column)
            if (const QTableWidgetItem* item = listed.window.tableWidget->item(row, column))
                QCOMPARE(item->textAlignment(), int(Qt::AlignCenter));
    QVERIFY(listed.recorder.notices.isEmpty());
    QCOMPARE(listed.program.readData(), before); // listing never writes
}

void TestFolderWindow::tagsFromAnotherFolderCount() {
    // One file name stands for every entry of that name, whichever folder it
    // was tagged in.
    TestProgramFolder program;
    // notes.txt is recorded once and without a folder, yet both folders below have an entry of
    // that name.
    program.writeData(databaseWithFiles({"notes.txt"}));
    EntryFolder first({"notes.txt", "a"});
    EntryFolder second({"b", "notes.txt"});
    RecordingInteraction recorder;
    edit_window window;

    chooseFolder(window, recorder, first.path());
    QCOMPARE(texts(window.tableWidget, 0, Gaps::Skipped), QStringList{"notes.txt"});
    // The second choice replaces the listing: "a" from the first folder must be gone from the
    // untagged column.
    chooseFolder(window, recorder, second.path());
    QCOMPARE(texts(window.tableWidget, 0, Gaps::Skipped), QStringList{"notes.txt"});
    QCOMPARE(texts(window.tableWidget, 1, Gaps::Skipped), QStringList{"b"});
}

void TestFolderWindow::chooserStartsAtProgramFolderThenLastChoice() {
    TestProgramFolder program;
    program.writeData(databaseWithFiles({}));
    EntryFolder first({"one"});
    EntryFolder second({"two"});
    RecordingInteraction recorder;
    // The answers are used up in this order, one for each press; the null string in third place is
    // the cancelled choice.
    recorder.folderAnswers << first.path() << second.path() << QString() << first.path();
    edit_window window;

    for (int press = 0; press < 4; ++press)
        QTest::mouseClick(window.pushButton, Qt::LeftButton);

    // A cancelled choice keeps the folder shown, where the next one starts.
    QCOMPARE(recorder.folderStarts,
             (QStringList{appPaths().curpath, first.path(), second.path(), second.path()}));
    // The caption has to be the same at all four presses, so the expected list is one text
    // repeated four times.
    QCOMPARE(recorder.folderCaptions, QVector<QString>(4, QStringLiteral("选取文件夹")).toList());
    QCOMPARE(window.label_2->text(), QDir::toNativeSeparators(first.path()));
    QCOMPARE(texts(window.tableWidget, 1, Gaps::Skipped), QStringList{"one"});
}

void TestFolderWindow::unlistableFolderEmptiesCellsKeepsRowCount_data() {
    QTest::addColumn<bool>("cancel"); // else the folder vanishes before the editor's OK
    QTest::newRow("folder removed") << false;
}

void TestFolderWindow::unlistableFolderEmptiesCellsKeepsRowCount() {
    QFETCH(bool, cancel);

    TestProgramFolder program;
    program.writeData(databaseWithFiles({"c"}));
    // Held by a pointer so that the folder can be deleted from disk while the window still shows
    // it.
    auto folder = std::make_unique<EntryFolder>(QStringList{"a.txt", "b.txt", "c"});
    const QString path = folder->path();
    RecordingInteraction recorder;
    edit_window window;
    chooseFolder(window, recorder, path);
    // c stands in the tagged column, a.txt and b.txt in the untagged one: three items to lose.
    QCOMPARE(itemCount(window.tableWidget), 3);

    if (cancel) {
        chooseFolder(window, recorder, QString());
        QCOMPARE(window.label_2->text(), QString());
    } else {
        folder.reset();
        QVERIFY(!QDir(path).exists());
        // The text "1" is the editor's sign that the folder is to be listed again, here after the
        // folder has gone.
        window.sign(QStringLiteral("1"));
        QCOMPARE(window.label_2->text(), QDir::toNativeSeparators(path));
    }
    // The rows stay from the listing before and only their cells are emptied, which is why rows
    // and items are counted apart. It happens without a message.
    QCOMPARE(window.tableWidget->rowCount(), 3);
    QCOMPARE(itemCount(window.tableWidget), 0);
    QCOMPARE(headerTexts(window.tableWidget), kHeaders);
    QVERIFY(recorder.notices.isEmpty());
}

void TestFolderWindow::unreadableDatabaseKeepsRowsEmpty_data() {
    QTest::addColumn<QByteArray>("data"); // empty: no data.json at all
    // The three rows differ in how far reading gets: no file at all, text that breaks off in the
    // middle, and sound JSON without the member that the listing needs.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("malformed") << QByteArray("{\"file\": ");
    QTest::newRow("no file member")
        << QByteArray("{\"mark_all\": [], \"file_all\": [], \"mark\": {}}");
}

void TestFolderWindow::unreadableDatabaseKeepsRowsEmpty() {
    QFETCH(QByteArray, data);

    TestProgramFolder program;
    if (data.isEmpty())
        program.removeData();
    else
        program.writeData(data);
    EntryFolder folder({"a", "b/"});
    RecordingInteraction recorder;
    edit_window window;
    chooseFolder(window, recorder, folder.path());

    // The number of rows comes from the folder and is set even though the database is of no use.
    // No name is shown, since nothing says which column it belongs to.
    QCOMPARE(window.tableWidget->rowCount(), 2);
    QCOMPARE(itemCount(window.tableWidget), 0);
    QCOMPARE(headerTexts(window.tableWidget), kHeaders);
    QVERIFY(recorder.notices.isEmpty());
    // For the missing file data is empty, and reading must then give empty bytes too: the listing
    // may not create a database.
    QCOMPARE(program.readData(), data);
}

void TestFolderWindow::clickChoosesCellText() {
    // Three entries make three rows: t in row 0 on the left, u and v in rows 0 and 1 on the right.
    // That leaves the left cell of row 2 empty for the click further down.
    ListedFolder listed({"t"}, {"t", "u", "v"});

    QVERIFY(clickAt(listed.window, 0, 0));
    QCOMPARE(listed.window.label_8->text(), QStringLiteral("t"));
    // The text is taken from the table, so the check holds for whichever entry stands in row 1.
    const QString second = listed.window.tableWidget->item(1, 1)->text();
    QVERIFY(clickAt(listed.window, 1, 1));
    QCOMPARE(listed.window.label_8->text(), second);
    // Row 2 of column 0 holds no item: the choice stays.
    QVERIFY(!listed.window.tableWidget->item(2, 0));
    QVERIFY(clickAt(listed.window, 2, 0));
    QCOMPARE(listed.window.label_8->text(), second);
    // A cancelled choice changes nothing.
    chooseFolder(listed.window, listed.recorder, QString());
    QCOMPARE(listed.window.label_8->text(), second);
    QCOMPARE(itemCount(listed.window.tableWidget), 3);
}

void TestFolderWindow::keyboardMovesWithoutChoosing_data() {
    // One QKeySequence holds up to four key presses, and the test sends them one after the other.
    // Row and column say where the current cell must be after the last of them.
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("row"); // where they lead from the first cell
    QTest::addColumn<int>("column");
    // Four untagged entries: the right column is filled, the left one empty,
    // so the first cell with a text is the right one of row 0.
    QTest::newRow("Right") << QKeySequence(Qt::Key_Right) << 0 << 1;
    // Four entries give rows 0 to 3. Down moves from row 0 to row 1, while Right has no further
    // column and stays where it is.
    QTest::newRow("Down") << QKeySequence(Qt::Key_Down) << 1 << 1;
    QTest::newRow("Down, Down, Up")
        << QKeySequence(Qt::Key_Down, Qt::Key_Down, Qt::Key_Up) << 1 << 1;
    // Ctrl+End and PageDown both end in the last row, as four rows are less than a page.
    QTest::newRow("Ctrl+End") << QKeySequence(Qt::CTRL | Qt::Key_End) << 3 << 1;
    QTest::newRow("PageDown") << QKeySequence(Qt::Key_PageDown) << 3 << 1;
    // Home and End move within the row, so after going to row 3 and back and forth in it the
    // current cell is in the right column again.
    QTest::newRow("Ctrl+End, Home, End")
        << QKeySequence(Qt::CTRL | Qt::Key_End, Qt::Key_Home, Qt::Key_End) << 3 << 1;
}

// The keys that move in the table choose no entry; Return opens the editor
// for the one they led to, and presses no button.
void TestFolderWindow::keyboardMovesWithoutChoosing() {
    QFETCH(QKeySequence, keys);
    QFETCH(int, row);
    QFETCH(int, column);
    ListedFolder listed({}, {"a", "b", "c", "d"});
    QTableWidget* table = listed.window.tableWidget;
    // The folder chooser has already been recorded, so later checks compare with this list and not
    // with an empty one.
    const QStringList shown = listed.recorder.everything(); // the folder chooser
    // Giving the table the focus is what makes its first filled cell current; the keys start from
    // there.
    QVERIFY(focusView(table));
    QCOMPARE(table->currentIndex(), table->model()->index(0, 1));

    QTest::keySequence(table, keys);
    QCOMPARE(table->currentIndex(), table->model()->index(row, column));
    // Only a click puts a text into label_8. Moving by keys changes the current cell and leaves
    // the chosen text empty.
    QCOMPARE(listed.window.label_8->text(), QString());
    QCOMPARE(listed.recorder.everything(), shown);

    const QString reached = table->item(row, column)->text();
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(listed.recorder.everything(), shown);
    QVERIFY(listed.window.form && listed.window.form->isVisible());
    QCOMPARE(listed.window.form->fileNames(), QStringList{reached});
    // Opening the editor stores nothing; the database changes at the earliest when the editor is
    // confirmed.
    QCOMPARE(listed.program.readData(), databaseWithFiles({}));
}

void TestFolderWindow::signListsAgainOnlyForOne_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lists");
    // The text has to be exactly "1". Longer texts that begin with it, such as "1 " and "11", must
    // not list the folder again.
    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("x") << QStringLiteral("x") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("1 with a space") << QStringLiteral("1 ") << false;
    QTest::newRow("11") << QStringLiteral("11") << false;
}

void TestFolderWindow::signListsAgainOnlyForOne() {
    QFETCH(QString, text);
    QFETCH(bool, lists);

    ListedFolder listed({}, {"a", "b"});
    // Neither entry is tagged yet, so anything in the left column later on comes from a new
    // listing.
    QCOMPARE(texts(listed.window.tableWidget, 0, Gaps::Skipped), QStringList());

    // b got tags in the editor meanwhile.
    listed.program.writeData(databaseWithFiles({"b"}));
    listed.window.sign(text);

    // Checked right after the call, without waiting for events. The window also follows changes of
    // data.json by itself within a second, so a wait here would let b move even for a text that
    // must do nothing.
    QCOMPARE(texts(listed.window.tableWidget, 0, Gaps::Skipped),
             lists ? QStringList{"b"} : QStringList{});
    const QStringList untagged = texts(listed.window.tableWidget, 1, Gaps::Skipped);
    if (lists)
        QCOMPARE(untagged, QStringList{"a"});
    else
        QCOMPARE(QSet<QString>(untagged.begin(), untagged.end()), (QSet<QString>{"a", "b"}));
}

void TestFolderWindow::saveUpdatesDerivedListsOnceAndCloses() {
    TestProgramFolder program;
    // Hand-edited layout, a name already recorded, a tag that mark lacks, a
    // file with no tags left and a non-ASCII name.
    program.writeData("{\n  \"mark_all\": [\"work\", \"photo\"],\n  \"file_all\": [\"old.txt\"],\n"
                      "  \"mark\": {\"work\": [\"old.txt\"], \"photo\": []},\n"
                      "  \"file\": {\"report.docx\": [\"work\"], \"\\u62a5.jpg\": [\"photo\", "
                      "\"work\", \"gone\"], \"old.txt\": []}\n}\n");
    const QByteArray expected =
        "{\"mark_all\": [\"work\", \"photo\"], \"file_all\": [\"old.txt\", \"report.docx\", "
        "\"\\u62a5.jpg\"], \"mark\": {\"work\": [\"old.txt\", \"report.docx\", \"\\u62a5.jpg\"], "
        "\"photo\": [\"\\u62a5.jpg\"]}, \"file\": {\"report.docx\": [\"work\"], \"\\u62a5.jpg\": "
        "[\"photo\", \"work\", \"gone\"], \"old.txt\": []}}";
    RecordingInteraction recorder;

    // The second round saves what the first one wrote and must give the same bytes: names already
    // recorded are not added twice.
    for (int round = 0; round < 2; ++round) {
        // No folder chosen: the save works on the whole of file.
        edit_window window;
        // Shown first, since a window that was never visible would pass the check that it has
        // closed.
        window.show();
        QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
        QCOMPARE(program.readData(), expected);
        // Each round adds one message, so the recorder holds one after the first round and two
        // after the second.
        QCOMPARE(recorder.notices, QVector<QString>(round + 1, kSaved).toList());
        QVERIFY(!window.isVisible());
    }
}

void TestFolderWindow::saveFailureIsToldAndLeavesFileWhole_data() {
    QTest::addColumn<QByteArray>("data"); // empty: no data.json at all
    QTest::addColumn<QString>("reasonPart");
    // Each row pairs a database that cannot be saved with a word that the explanation must
    // contain: the file's name if it cannot be read as a whole, or the name of the member that is
    // missing.
    QTest::newRow("missing") << QByteArray() << QStringLiteral("data.json");
    QTest::newRow("malformed") << QByteArray("{\"mark_all\": [], ") << QStringLiteral("data.json");
    // The JSON behind the three bytes is complete, so the mark alone makes the save fail. The last
    // hex escape ends at the brace, which is not a hex digit.
    QTest::newRow("byte-order mark")
        << QByteArray(
               "\xef\xbb\xbf{\"mark_all\": [], \"file_all\": [], \"mark\": {}, \"file\": {}}")
        << QStringLiteral("data.json");
    QTest::newRow("no mark") << QByteArray("{\"mark_all\": [], \"file_all\": [], \"file\": {}}")
                             << QStringLiteral("mark");
    QTest::newRow("no file_all") << QByteArray("{\"mark_all\": [], \"mark\": {}, \"file\": {}}")
                                 << QStringLiteral("file_all");
}

void TestFolderWindow::saveFailureIsToldAndLeavesFileWhole() {
    QFETCH(QByteArray, data);
    QFETCH(QString, reasonPart);

    TestProgramFolder program;
    if (data.isEmpty())
        program.removeData();
    else
        program.writeData(data);
    RecordingInteraction recorder;
    edit_window window;
    // A failed save has to leave the window open, unlike a successful one, so it must be visible
    // to begin with.
    window.show();
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);

    QCOMPARE(recorder.notices.size(), 1);
    // The first line is the fixed sentence and the lines after it give the reason, so the two are
    // checked separately.
    const QStringList lines = recorder.notices.first().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 2, qPrintable(recorder.notices.first()));
    QCOMPARE(lines.first(), QStringLiteral("保存失败，数据未更改。"));
    QVERIFY2(lines.mid(1).join(QLatin1Char('\n')).contains(reasonPart),
             qPrintable(recorder.notices.first()));
    QVERIFY(window.isVisible());
    QCOMPARE(program.readData(), data);
    // A missing data.json must still be missing: a save that fails may not leave a new, partly
    // filled file behind.
    QCOMPARE(QFile::exists(program.jsonPath()), !data.isEmpty());
}

void TestFolderWindow::saveFailsWhenFolderIsReadOnly() {
    TestProgramFolder program;
    // The database has to be stored before the folder is locked, as the test itself could not
    // write it in the same way afterwards.
    const QByteArray data = databaseWithFiles({"a"});
    program.writeData(data);
    // The write goes through a new file beside data.json: a folder that takes
    // no new file fails it.
    const LockedFolder locked(program.path());
    // Root on a file system without the immutable flag can still create files. The save would then
    // succeed, so the test is skipped and not failed.
    if (!locked.isLocked())
        QSKIP("cannot make a folder refuse new files here");
    RecordingInteraction recorder;
    edit_window window;
    window.show();
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);

    QCOMPARE(recorder.notices.size(), 1);
    // The reason depends on the system, so just the fixed sentence and the line break after it are
    // compared.
    QVERIFY2(recorder.notices.first().startsWith(QStringLiteral("保存失败，数据未更改。\n")),
             qPrintable(recorder.notices.first()));
    QVERIFY(window.isVisible());
    QCOMPARE(program.readData(), data);
}

// After a save that failed, the listing shows what is stored: an entry
// another program tagged meanwhile stands among the tagged ones.
void TestFolderWindow::failedSaveListsWhatIsStored() {
    ListedFolder listed({"a.txt"}, {"a.txt", "b.txt"});
    QCOMPARE(texts(listed.window.tableWidget, 1, Gaps::Skipped), QStringList{"b.txt"});
    // Stored behind the window's back: the table still shows b.txt as untagged when the save is
    // pressed.
    const QByteArray elsewhere = databaseWithFiles({"a.txt", "b.txt"});
    listed.program.writeData(elsewhere);
    // The listing's record of where its entries are is written first: it
    // would fail in the folder locked below, and say so meanwhile.
    listed.window.waitForRecording();
    // Declared after listed, so the folder is unlocked before ListedFolder removes it.
    const LockedFolder locked(listed.program.path());
    if (!locked.isLocked())
        QSKIP("cannot make a folder refuse new files here");

    QTest::mouseClick(listed.window.pushButton_3, Qt::LeftButton);

    // Exactly one message, the one about the save. On failure the messages are joined into the
    // output, to show which others came.
    QVERIFY2(listed.recorder.notices.size() == 1, qPrintable(listed.recorder.notices.join(" | ")));
    QCOMPARE(listed.program.readData(), elsewhere);
    QCOMPARE(texts(listed.window.tableWidget, 0, Gaps::Skipped), (QStringList{"a.txt", "b.txt"}));
    QCOMPARE(texts(listed.window.tableWidget, 1, Gaps::Skipped), QStringList());
}

void TestFolderWindow::editWithoutEntryAsksForOne() {
    TestProgramFolder program;
    program.writeData(databaseWithFiles({}));
    const QByteArray before = program.readData();
    RecordingInteraction recorder;
    edit_window window;
    // No folder was chosen, so the table is empty and there is nothing that could be highlighted.
    QTest::mouseClick(window.pushButton_2, Qt::LeftButton);

    QCOMPARE(recorder.notices, QStringList{kNoEntry});
    // The editor is built (and held) before the choice is looked at, but not shown.
    QVERIFY(window.form);
    QVERIFY(!window.form->isVisible());
    // Building the editor reads the database but must not write it.
    QCOMPARE(program.readData(), before);
}

void TestFolderWindow::editWithoutTagListKeepsEditorBefore_data() {
    QTest::addColumn<QByteArray>("data"); // empty: no data.json at all
    // In each row the tag list mark_all cannot be had, be it for want of the file, of valid JSON
    // or of the member itself.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("malformed") << QByteArray("[");
    QTest::newRow("no mark_all") << QByteArray("{\"file_all\": [], \"mark\": {}, \"file\": {}}");
}

void TestFolderWindow::editWithoutTagListKeepsEditorBefore() {
    QFETCH(QByteArray, data);

    // The database is sound at first, so that an editor exists which the failing press could
    // wrongly replace or close.
    ListedFolder listed({}, {"a"});
    QVERIFY(clickAt(listed.window, 0, 1));
    QTest::mouseClick(listed.window.pushButton_2, Qt::LeftButton);
    // A QPointer turns null when its object is destroyed, so it can be asked afterwards whether
    // the first editor is still alive.
    QPointer<edit_file_window> before = listed.window.form.get();
    QVERIFY(before && before->isVisible());

    if (data.isEmpty())
        listed.program.removeData();
    else
        listed.program.writeData(data);
    // Forgets earlier messages, so that those checked next come from the second press alone.
    listed.recorder.notices.clear();
    QTest::mouseClick(listed.window.pushButton_2, Qt::LeftButton);

    QVERIFY(!listed.recorder.notices.isEmpty());
    // Looks at the last message only, which leaves room for another one before it.
    QCOMPARE(listed.recorder.notices.last(), kNoEditor);
    QCOMPARE(listed.window.form.get(), before.data());
    QVERIFY(before->isVisible());

    // Also when no entry is chosen: the editor is built first.
    edit_window fresh;
    // The same recorder also takes the messages of the second window, so it is emptied once more.
    listed.recorder.notices.clear();
    QTest::mouseClick(fresh.pushButton_2, Qt::LeftButton);
    QCOMPARE(listed.recorder.notices.last(), kNoEditor);
    QVERIFY(!listed.recorder.notices.contains(kNoEntry));
    QVERIFY(!fresh.form);
}

// Laid out as its literal characters: markup would hide the tags' text.
bool showsLiterally(const QLabel* label) {
    // The label must ask for at least the width that its text has when drawn as plain characters.
    // Taken as markup, "<font color=red>Docs" would need no more than the width of "Docs" and fall
    // short.
    return label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(label->text());
}

// A deep folder shows elided in the middle, whole in its tooltip, and leaves
// the window as wide as it was; a short one after it shows whole again.
void TestFolderWindow::longFolderPathNeverWidensTheWindow() {
    TestProgramFolder program;
    program.writeData(databaseWithFiles({}));
    QTemporaryDir parent;
    QString deep = parent.path();
    // 259 characters, the longest a Windows path may be without long paths on;
    // Chinese names as deep OneDrive folders have them.
    while (deep.size() < 259)
        deep += QStringLiteral("/项目资料-2026年度报告");
    // The loop may overshoot and the cut may fall anywhere, even just behind a slash. 258
    // characters and an x make 259 in any case, and the x keeps the last folder name from being
    // empty.
    deep = deep.left(258) + QLatin1Char('x');
    QVERIFY2(QDir().mkpath(deep), qPrintable(deep));
    QCOMPARE(deep.size(), 259);
    RecordingInteraction recorder;
    edit_window window;
    window.show();
    // The layout has its final width only once the window is on screen, so the width to compare
    // with is read after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int width = window.width();

    chooseFolder(window, recorder, deep);
    // A new text can ask for a new layout that comes as a later event. Without handling it here, a
    // window that grows would go unnoticed.
    QCoreApplication::processEvents();
    const QString shown = window.label_2->text();
    QCOMPARE(window.width(), width);
    QVERIFY(window.label_2->width() < window.width());
    // U+2026 is the ellipsis that stands for the part left out.
    QVERIFY2(shown.contains(QChar(0x2026)) && shown.size() < deep.size(), qPrintable(shown));
    // Its beginning and end, the drive and the folder's own name, stay in view.
    const QString native = QDir::toNativeSeparators(deep);
    // section cuts the shown text at the ellipsis: part 0 is what stands before it and everything
    // from part 1 on is what follows. The first must begin the real path and the second must end
    // it.
    QVERIFY(native.startsWith(shown.section(QChar(0x2026), 0, 0)));
    QVERIFY(native.endsWith(shown.section(QChar(0x2026), 1)));
    // The shortened text has to fit inside the label, otherwise it would be cut off once more when
    // drawn.
    QVERIFY(window.label_2->fontMetrics().horizontalAdvance(shown) <=
            window.label_2->contentsRect().width());
    QCOMPARE(window.label_2->toolTip(), native);
    QCOMPARE(window.tableWidget->rowCount(), 0); // and the deep folder is listed

    // Going back to a short path checks that neither the ellipsis nor a changed width is left over
    // from the long one.
    chooseFolder(window, recorder, parent.path());
    QCoreApplication::processEvents();
    QCOMPARE(window.label_2->text(), QDir::toNativeSeparators(parent.path()));
    QCOMPARE(window.width(), width);
    QVERIFY(recorder.notices.isEmpty());
}

// A folder or file name that looks like markup shows as the text it is.
void TestFolderWindow::namesShowAsText() {
#ifdef Q_OS_WIN
    QSKIP("Windows file and folder names cannot hold '<' or '>'");
#endif
    TestProgramFolder program;
    program.writeData(databaseWithFiles({}));
    QTemporaryDir parent;
    // Both names begin with a tag that Qt's rich text understands, so they show whether a label
    // guesses its format from the text.
    const QString folder = parent.filePath(QStringLiteral("<font color=red>Docs"));
    QVERIFY(QDir().mkdir(folder));
    // The unnamed QFile lives to the end of the statement, which is long enough to create an empty
    // file.
    QFile(folder + QStringLiteral("/<h1>big.txt")).open(QIODevice::WriteOnly);
    RecordingInteraction recorder;
    edit_window window;
    chooseFolder(window, recorder, folder);
    QCOMPARE(window.label_2->text(), QDir::toNativeSeparators(folder));
    QVERIFY(showsLiterally(window.label_2));

    // The database knows no files, so the only entry stands in the first row of the untagged
    // column.
    QVERIFY(clickAt(window, 0, 1));
    QTest::mouseClick(window.pushButton_2, Qt::LeftButton);
    QVERIFY(window.form);
    QCOMPARE(window.form->label->text(), QStringLiteral("<h1>big.txt"));
    QVERIFY(showsLiterally(window.form->label));
}

// The cells of a listing share one list of names: to whoever reads them they
// are items like any other, and they keep the list for as long as any of
// them lives.
void TestFolderWindow::sharedNameItemsActAsPlainItems() {
    // The names go in as UTF-8 bytes. The escapes of the second spell 照片, which a check below
    // reads back from its cell.
    auto names = std::make_shared<NameList>();
    for (const char* name : {"a.jpg", "\xe7\x85\xa7\xe7\x89\x87.png", "c.txt"})
        names->append(std::string_view(name));

    QTableWidget table(3, 1);
    // The numbers are positions in the list, given row by row: 2, 0, 1 puts c.txt in row 0, a.jpg
    // in row 1 and 照片.png in row 2.
    putColumn(&table, names, {2, 0, 1}, 0);
    names.reset(); // the items hold the list now

    QCOMPARE(table.item(0, 0)->text(), QStringLiteral("c.txt"));
    QCOMPARE(table.item(2, 0)->text(), QStringLiteral("照片.png"));
    QCOMPARE(table.item(1, 0)->textAlignment(), int(Qt::AlignCenter));

    // A text that is set belongs to this one cell and replaces the name it took from the list.
    table.item(1, 0)->setText(QStringLiteral("set"));
    QCOMPARE(table.item(1, 0)->text(), QStringLiteral("set"));
    // One copy is of a cell with a text of its own, the other of a cell that still takes its name
    // from the list. clone hands over an item that no table owns, hence the unique_ptr.
    std::unique_ptr<QTableWidgetItem> cellCopy(table.item(1, 0)->clone());
    std::unique_ptr<QTableWidgetItem> otherCopy(table.item(0, 0)->clone());
    // Deletes the table's items, so that the copies are the last to hold the list. The name c.txt
    // can be read afterwards only if a copy keeps the list alive.
    table.clear();
    QCOMPARE(cellCopy->text(), QStringLiteral("set"));
    QCOMPARE(otherCopy->text(), QStringLiteral("c.txt"));
}

// A name cut short in its cell shows in full as a tooltip; one that fits
// needs none.
void TestFolderWindow::longNamesShowInFullAsToolTips() {
    TestProgramFolder program;
    program.writeData(databaseWithFiles({}));
    // With 150 letters and more the name is wider than its column in the window, while a.txt fits
    // easily.
    const QString longName = QString(150, QLatin1Char('x')) + QStringLiteral("_报告.docx");
    EntryFolder folder({"a.txt", longName});
    RecordingInteraction recorder;
    edit_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    chooseFolder(window, recorder, folder.path());
    // Sends the tooltip event straight to the viewport instead of resting the pointer there, so no
    // delay has to be waited for. Gives false if the untagged column has no such name, which the
    // caller checks.
    const auto hover = [&](const QString& name) {
        for (int row = 0; row < window.tableWidget->rowCount(); ++row)
            if (const QTableWidgetItem* item = window.tableWidget->item(row, 1);
                item && item->text() == name) {
                const QRect cell = window.tableWidget->visualItemRect(item);
                QWidget* viewport = window.tableWidget->viewport();
                // The event carries the place twice: within the viewport, to find the cell, and on
                // the screen, to put the tooltip there.
                QHelpEvent event(QEvent::ToolTip, cell.center(),
                                 viewport->mapToGlobal(cell.center()));
                QApplication::sendEvent(viewport, &event);
                return true;
            }
        return false;
    };
    QVERIFY(hover(QStringLiteral("a.txt")));
    // The short name comes first, while no tooltip is showing yet; after the long one its text
    // might still be up.
    QCOMPARE(QToolTip::text(), QString());
    QVERIFY(hover(longName));
    QCOMPARE(QToolTip::text(), longName);
}

void TestFolderWindow::severalEntriesOpenOneEditor_data() {
    // Cells as (row, column); the tagged column is 0: x.doc; untagged: a.txt, b.txt.
    QTest::addColumn<QString>("how");
    // The names the editor must be opened for, in the order it gives them.
    QTest::addColumn<QStringList>("edited");
    // The entries stand in different columns, so a choice made with Ctrl is not bound to one of
    // them.
    QTest::newRow("Ctrl+click in both columns") << "ctrl" << QStringList{"x.doc", "b.txt"};
    QTest::newRow("Shift+click") << "shift" << QStringList{"a.txt", "b.txt"};
    QTest::newRow("Shift+Down") << "keys" << QStringList{"a.txt", "b.txt"};
    QTest::newRow("double-click") << "double" << QStringList{"b.txt"};
}

// Entries chosen with Ctrl or Shift, by mouse or keys, open one editor for
// all of them with "编辑"; a double-click opens it for one entry.
void TestFolderWindow::severalEntriesOpenOneEditor() {
    QFETCH(QString, how);
    QFETCH(QStringList, edited);
    ListedFolder listed({"x.doc"}, {"a.txt", "b.txt", "x.doc"});
    QTableWidget* table = listed.window.tableWidget;
    QWidget* viewport = table->viewport();
    // Looks for the exact text and gives an invalid index if it is not listed, so a wrong name
    // makes the click fail instead of hitting another cell.
    const auto cell = [&](const QString& name) {
        const QList<QTableWidgetItem*> found = table->findItems(name, Qt::MatchExactly);
        return found.isEmpty()
                   ? QModelIndex()
                   : table->model()->index(found.front()->row(), found.front()->column());
    };
    const auto clickWith = [&](Qt::KeyboardModifier modifier, const QString& name) {
        QTest::mouseClick(viewport, Qt::LeftButton, modifier,
                          table->visualRect(cell(name)).center());
    };
    // The untagged column lists a.txt and b.txt in the folder's order.
    const QString first = cell("a.txt").row() < cell("b.txt").row() ? "a.txt" : "b.txt";
    // The upper and the lower of the two, as found in the table. Extending the choice then always
    // runs downwards, which the test with Shift+Down needs.
    const QString second = first == QLatin1String("a.txt") ? "b.txt" : "a.txt";
    if (how == QLatin1String("ctrl")) {
        QVERIFY(clickCell(table, cell("x.doc")));
        clickWith(Qt::ControlModifier, "b.txt");
    } else if (how == QLatin1String("shift")) {
        QVERIFY(clickCell(table, cell(first)));
        clickWith(Qt::ShiftModifier, second);
        // Replaces the names from the data row, because the editor gives them from top to bottom.
        edited = QStringList{first, second};
    } else if (how == QLatin1String("keys")) {
        QVERIFY(clickCell(table, cell(first)));
        QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
        edited = QStringList{first, second};
    } else {
        QVERIFY(doubleClickCell(table, cell("b.txt")));
    }
    // The double-click has already opened the editor. Another press of "编辑" would build a new one
    // and hide whether the double-click worked.
    if (how != QLatin1String("double"))
        QTest::mouseClick(listed.window.pushButton_2, Qt::LeftButton);

    QVERIFY(listed.recorder.notices.isEmpty());
    edit_file_window* editor = listed.window.form.get();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->fileNames(), edited);
    // A single entry is named in full, several are given by their number: two show as "2 个文件".
    QCOMPARE(editor->label->text(),
             edited.size() == 1 ? edited.front() : QStringLiteral("%1 个文件").arg(edited.size()));

    // One double-click tags them all; OK lists the folder again.
    QVERIFY(doubleClickCell(editor->tableWidget, cellWithText(editor->tableWidget, "work")));
    QTest::mouseClick(editor->pushButton_2, Qt::LeftButton);
    // x.doc was tagged from the start. If it was among the edited ones it must not be expected
    // twice: x.doc and b.txt edited give b.txt, x.doc.
    QStringList tagged{"x.doc"};
    for (const QString& name : edited)
        if (!tagged.contains(name))
            tagged.append(name);
    std::sort(tagged.begin(), tagged.end()); // by name: these sort so either way
    QCOMPARE(texts(table, 0, Gaps::Skipped), tagged);
}

void TestFolderWindow::editAfterWheelOpensTheClickedEntry_data() {
    QTest::addColumn<int>("column");
    QTest::newRow("tagged") << 0;
    QTest::newRow("untagged") << 1;
}

// Scrolled by the wheel, a click far down a column chooses the entry under
// the pointer, and "编辑" opens the editor for that one.
void TestFolderWindow::editAfterWheelOpensTheClickedEntry() {
    QFETCH(int, column);
    QStringList tagged, untagged;
    // Numbers are padded to two digits, as in tagged05.txt. With 80 names in each column, the one
    // at position 60 lies far enough down to need scrolling.
    for (int i = 0; i < 80; ++i) {
        tagged << QStringLiteral("tagged%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        untagged << QStringLiteral("untagged%1.txt").arg(i, 2, 10, QLatin1Char('0'));
    }
    ListedFolder listed(tagged, tagged + untagged);
    listed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&listed.window));
    const QString name = (column == 0 ? tagged : untagged).at(60);
    const QModelIndex cell = cellWithText(listed.window.tableWidget, name);
    // Makes sure that the name was found, and in the column this data row is about.
    QCOMPARE(cell.column(), column);
    // Scrolls by wheel events, as a user does. Asking the table to scroll to the item would not
    // try the way from the wheel to the click.
    QVERIFY(wheelIntoSight(listed.window.tableWidget, cell));
    // If the table had not moved, the click would prove nothing about a scrolled view.
    QVERIFY(listed.window.tableWidget->verticalScrollBar()->value() > 0);

    QVERIFY(clickCell(listed.window.tableWidget, cell));
    QTest::mouseClick(listed.window.pushButton_2, Qt::LeftButton);

    QVERIFY(listed.window.form);
    QCOMPARE(listed.window.form->label->text(), name);
}

void TestFolderWindow::editOpensEditorForChosenEntry() {
    TestProgramFolder program;
    program.writeData(databaseWithFiles({"x.doc"}));
    EntryFolder folder({"a.txt", "x.doc"});
    RecordingInteraction recorder;
    // Held by a pointer so that the window can be destroyed before the end of the test.
    auto window = std::make_unique<edit_window>();
    chooseFolder(*window, recorder, folder.path());
    QCOMPARE(window->tableWidget->item(0, 1)->text(), QStringLiteral("a.txt"));
    QVERIFY(clickAt(*window, 0, 1));
    QTest::mouseClick(window->pushButton_2, Qt::LeftButton);

    QVERIFY(recorder.notices.isEmpty());
    // Becomes null as soon as the editor is destroyed, which the later checks use to see when that
    // happens.
    QPointer<edit_file_window> editor = window->form.get();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    // The editor has no parent: it is a window of its own and is kept alive by form alone.
    QVERIFY(!editor->parent());
    QCOMPARE(editor->label->text(), QStringLiteral("a.txt"));
    QCOMPARE(editor->label_4->text(), folder.path());
    // a.txt is not in the database yet, so the editor starts without any tag chosen.
    QCOMPARE(editor->chosenTags(), QStringList());

    // The editor's OK lists the folder again: a.txt, new to file, joins the
    // tagged column in its place by name.
    program.writeData(databaseWithFiles({"x.doc", "a.txt"}));
    QTest::mouseClick(editor->pushButton_2, Qt::LeftButton);
    // The tag comes from the database written just above and not from this editor, in which none
    // was chosen; the OK is what makes the window list again.
    QCOMPARE(recorder.notices, QStringList{QStringLiteral("保存完毕！")});
    QCOMPARE(texts(window->tableWidget, 0, Gaps::Skipped), (QStringList{"a.txt", "x.doc"}));
    QCOMPARE(texts(window->tableWidget, 1, Gaps::Skipped), QStringList());

    // A second press replaces the editor, which closes.
    QTest::mouseClick(window->pushButton_2, Qt::LeftButton);
    // The first editor must be gone by the time the press returns, not merely hidden.
    QVERIFY(!editor);
    // The watched pointer is set to the new editor, so that the last check is about this one.
    editor = window->form.get();
    QVERIFY(editor && editor->isVisible());
    // It opens with the tags a.txt has now.
    QCOMPARE(editor->chosenTags(), QStringList{"work"});
    QCOMPARE(editor->tableWidget_2->rowCount(), 1);

    // Releasing the folder window closes its editor too.
    window.reset();
    QVERIFY(!editor);
}

void TestFolderWindow::editActsOnHighlightedEntry_data() {
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QKeySequence>("keys"); // pressed in the table after the click
    QTest::addColumn<bool>("otherFolder");  // another folder chosen before "编辑"
    QTest::addColumn<QString>("edited");    // empty: "请选择要编辑的文件哟！"
    // The space and the Chinese letters check that the name reaches the editor unchanged.
    const QString meeting = QStringLiteral("会议 记录.txt");
    QTest::newRow("clicked") << meeting << QKeySequence() << false << meeting;
    // The editor follows the current entry and not the one clicked last, so moving on by key
    // changes what is edited.
    QTest::newRow("clicked, then Down")
        << meeting << QKeySequence(Qt::Key_Down) << false << "beach.jpg";
    // A new listing drops the old choice. Pressing "编辑" then asks for an entry, even though one
    // had been clicked before.
    QTest::newRow("clicked, then another folder") << meeting << QKeySequence() << true << QString();
}

// "编辑" opens the editor for the entry highlighted when it is pressed; a
// new folder clears the choice.
void TestFolderWindow::editActsOnHighlightedEntry() {
    QFETCH(QString, clicked);
    QFETCH(QKeySequence, keys);
    QFETCH(bool, otherFolder);
    QFETCH(QString, edited);
    ListedFolder listed({}, {QStringLiteral("会议 记录.txt"), "beach.jpg"});
    QTableWidget* table = listed.window.tableWidget;
    // Listed in the file system's order: the click finds its row.
    QVERIFY(clickCell(table, cellWithText(table, clicked)));
    // From the lower of the two rows Down would lead nowhere, so the key is turned round to reach
    // the other entry.
    if (cellWithText(table, clicked).row() == 1 && !keys.isEmpty())
        keys = QKeySequence(Qt::Key_Up); // the other entry, whichever order they came in
    QTest::keySequence(table, keys);
    // With two rows, 1 minus the clicked row is the other one: 0 gives 1 and 1 gives 0.
    if (!keys.isEmpty())
        edited = table->item(1 - cellWithText(table, clicked).row(), 1)->text();
    EntryFolder other({"other.txt"});
    if (otherFolder)
        chooseFolder(listed.window, listed.recorder, other.path());
    QTest::mouseClick(listed.window.pushButton_2, Qt::LeftButton);

    // An empty name stands for the case without a choice: the message comes, and the editor has
    // been built but is not shown.
    if (edited.isEmpty()) {
        QCOMPARE(listed.recorder.notices, QStringList{kNoEntry});
        QVERIFY(!listed.window.form->isVisible());
        return;
    }
    QVERIFY(listed.recorder.notices.isEmpty());
    QVERIFY(listed.window.form && listed.window.form->isVisible());
    QCOMPARE(listed.window.form->label->text(), edited);
}

// Tab past the filters into the table (its first entry becomes current),
// Down, on to "编辑", Return: the editor opens for the entry the keys led to.
void TestFolderWindow::editByKeyboardAlone() {
    ListedFolder listed({}, {"a.txt", "b.txt"});
    QTableWidget* table = listed.window.tableWidget;
    listed.window.show();
    // Qt gives the keyboard focus only to a widget in the active window, so the window must be
    // active before focusWidget is asked.
    QVERIFY(activateSettled(&listed.window));
    // From "选择文件夹" on: the two filters, then the table.
    listed.window.pushButton->setFocus(Qt::TabFocusReason);
    // Three steps: from the button to the tagged filter, to the untagged filter, to the table.
    // Each Tab goes to whatever has the focus at that moment, so the real order is walked.
    for (int tab = 0; tab < 3; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(table->currentIndex(), table->model()->index(0, 1));
    QTest::keyClick(table, Qt::Key_Down);
    const QString second = table->item(1, 1)->text();
    // Tab must leave the table for the next widget. If it moved from cell to cell, the keyboard
    // could not get out to "编辑".
    QTest::keyClick(table, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), listed.window.pushButton_2);
    QTest::keyClick(listed.window.pushButton_2, Qt::Key_Return);

    QVERIFY(listed.recorder.notices.isEmpty());
    QVERIFY(listed.window.form && listed.window.form->isVisible());
    QCOMPARE(listed.window.form->label->text(), second);
}

// Cancelling the folder chooser keeps the path, both columns and the
// highlighted entry.
void TestFolderWindow::cancelledChoiceKeepsWhatWasShown() {
    ListedFolder listed({"t"}, {"t", "u"});
    QTableWidget* table = listed.window.tableWidget;
    QVERIFY(clickAt(listed.window, 0, 1));
    // The state is read before the cancelled choice with the same calls as after it, so that any
    // difference comes from the choice.
    const QString path = listed.window.label_2->text();
    const QStringList tagged = texts(table, 0);
    const QStringList untagged = texts(table, 1);

    chooseFolder(listed.window, listed.recorder, QString());
    // The chooser did open, and it started at the folder on show. This rules out that nothing
    // changed merely because nothing happened.
    QCOMPARE(listed.recorder.folderStarts.last(), listed.folder.path());
    QCOMPARE(listed.window.label_2->text(), path);
    QCOMPARE(texts(table, 0), tagged);
    QCOMPARE(texts(table, 1), untagged);
    QTest::mouseClick(listed.window.pushButton_2, Qt::LeftButton);
    QVERIFY(listed.recorder.notices.isEmpty());
    // The press comes without a new click, so the editor can only know u from a highlight that
    // survived.
    QCOMPARE(listed.window.form->label->text(), QStringLiteral("u"));
}

// Undone from the folder window by Ctrl+Z, a file tagged in its editor goes
// back to "未标记文件"; Ctrl+Y tags it again.
void TestFolderWindow::undoAndRedoByKeysMoveTheEntry() {
    ListedFolder listed({}, {"a.txt", "b.txt"});
    QTableWidget* table = listed.window.tableWidget;
    // The bytes before and after tagging are kept, as undo and redo must restore the stored file
    // exactly and not just its meaning.
    const QByteArray before = listed.program.readData();
    QVERIFY(doubleClickCell(table, cellWithText(table, "b.txt")));
    edit_file_window* editor = listed.window.form.get();
    QVERIFY(editor);
    QVERIFY(doubleClickCell(editor->tableWidget, cellWithText(editor->tableWidget, "work")));
    QTest::mouseClick(editor->pushButton_2, Qt::LeftButton);
    const QByteArray tagged = listed.program.readData();
    QCOMPARE(texts(table, 0, Gaps::Skipped), QStringList{"b.txt"});

    // The editor was the active window until its OK, and a shortcut reaches only the active
    // window.
    QVERIFY(activateSettled(&listed.window));
    QVERIFY(pressKey(table, Qt::Key_Z, Qt::ControlModifier));
    // The undo is written to disk at once, and the new listing follows from what is stored.
    QCOMPARE(listed.program.readData(), before);
    QCOMPARE(texts(table, 0, Gaps::Skipped), QStringList());
    QVERIFY(texts(table, 1, Gaps::Skipped).contains("b.txt"));
    QVERIFY(pressKey(table, Qt::Key_Y, Qt::ControlModifier));
    QCOMPARE(listed.program.readData(), tagged);
    QCOMPARE(texts(table, 0, Gaps::Skipped), QStringList{"b.txt"});
}

// Scrolled far down with entries highlighted: a change of data.json by
// another program moves its entry across within a second, and the editor's
// OK moves the highlighted ones, the view staying where it was each time.
void TestFolderWindow::keepsItsPlaceAndFollowsOutsideChanges() {
    QStringList names;
    // 300 rows are many times what fits in the view, so f200 and f201 are reached only by
    // scrolling.
    for (int i = 1; i <= 300; ++i)
        names << QString("f%1").arg(i);
    ListedFolder listed({}, names);
    QTableWidget* table = listed.window.tableWidget;
    listed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&listed.window));
    QVERIFY(clickCell(table, cellWithText(table, "f200")));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualRect(cellWithText(table, "f201")).center());
    const int scrolled = table->verticalScrollBar()->value();
    // At the very top a view that jumps back there could not be told from one that keeps its
    // place.
    QVERIFY(scrolled > 0);
    // selectedItems promises no order, so the names are sorted before they are compared.
    const auto chosenNames = [&] {
        QStringList chosen;
        for (const QTableWidgetItem* item : table->selectedItems())
            chosen << item->text();
        std::sort(chosen.begin(), chosen.end());
        return chosen;
    };
    QCOMPARE(chosenNames(), (QStringList{"f200", "f201"}));

    listed.program.writeData(databaseWithFiles({"f150"})); // quorvel-cli, say
    // Keeps handling events and comparing until the texts match, for at most 1000 ms. That gives
    // the window the chance to notice the change by itself.
    QTRY_COMPARE_WITH_TIMEOUT(texts(table, 0, Gaps::Skipped), QStringList{"f150"}, 1000);
    // When f150 leaves the untagged column the entries below it move up a row, f200 from row 199
    // to 198. The highlight has to follow the names while the scroll position stays as it was.
    QCOMPARE(table->verticalScrollBar()->value(), scrolled);
    QCOMPARE(chosenNames(), (QStringList{"f200", "f201"}));
    QCOMPARE(table->currentItem()->text(), QStringLiteral("f201"));

    QTest::mouseClick(listed.window.pushButton_2, Qt::LeftButton); // "编辑"
    edit_file_window* editor = listed.window.form.get();
    // The editor is for both entries, although they stand in other rows than when they were
    // clicked.
    QVERIFY(editor && editor->fileNames() == (QStringList{"f200", "f201"}));
    QVERIFY(doubleClickCell(editor->tableWidget, cellWithText(editor->tableWidget, "work")));
    QTest::mouseClick(editor->pushButton_2, Qt::LeftButton);
    QCOMPARE(texts(table, 0, Gaps::Skipped), (QStringList{"f150", "f200", "f201"}));
    QCOMPARE(table->verticalScrollBar()->value(), scrolled);
    // Both now stand in the other column and are still highlighted, so the choice follows the
    // entry even across columns.
    QCOMPARE(chosenNames(), (QStringList{"f200", "f201"}));
}

// Each column has its filter; Escape empties it.
void TestFolderWindow::filtersNarrowEachColumn() {
    ListedFolder listed({"a.txt", "c.doc"}, {"a.txt", "b.txt", "c.doc", "D.TXT"});
    QTableWidget* table = listed.window.tableWidget;
    auto* tagged = listed.window.findChild<QLineEdit*>("taggedFilter");
    auto* untagged = listed.window.findChild<QLineEdit*>("untaggedFilter");
    QVERIFY(tagged && untagged);
    listed.window.show();
    QVERIFY(activateSettled(&listed.window));
    // Ctrl+F leads to the filter of the tagged column.
    QTest::keyClick(&listed.window, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), tagged);
    // Typed in capitals but found in c.doc: the filter ignores letter case. The other column must
    // not change.
    QTest::keyClicks(tagged, "DOC");
    QCOMPARE(texts(table, 0, Gaps::Skipped), QStringList{"c.doc"});
    QCOMPARE(texts(table, 1, Gaps::Skipped), (QStringList{"b.txt", "D.TXT"}));
    // Of b.txt and D.TXT just the second has a d in its name.
    QTest::keyClicks(untagged, "d");
    QCOMPARE(texts(table, 1, Gaps::Skipped), QStringList{"D.TXT"});
    QTest::keyClick(untagged, Qt::Key_Escape);
    QTest::keyClick(tagged, Qt::Key_Escape);
    QCOMPARE(texts(table, 0, Gaps::Skipped), (QStringList{"a.txt", "c.doc"}));
    QCOMPARE(texts(table, 1, Gaps::Skipped), (QStringList{"b.txt", "D.TXT"}));
    // Escape in a filter is used up there and must not close the window.
    QVERIFY(listed.window.isVisible());
}

// A listing sorted in runs on several threads and merged comes out as
// sorted at once: names with numbers of several lengths, leading zeros,
// both cases and more than ASCII.
void TestFolderWindow::sortedInRunsAsAtOnce() {
    // The fixed seed gives the same names in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    // The pieces are chosen to meet in awkward ways: the same letters in both cases, 0 beside 00,
    // and digits that join into longer numbers, as 7 and 10 into 710.
    const QStringList parts{"IMG_", "img_", "a",   "B",    "0",    "00",
                            "7",    "10",   "099", "照片", ".jpg", " "};
    // No name and one name are the limits at which there is nothing to merge, and 9 is small
    // enough to give very short runs.
    for (const int count : {0, 1, 2, 9, 1000}) {
        QStringList texts;
        QSet<QString> seen;
        while (texts.size() < count) {
            QString name;
            // One to four pieces for each name, since bounded(4) gives 0 to 3.
            for (int part = 1 + int(random.bounded(4)); part > 0; --part)
                name += parts[int(random.bounded(parts.size()))];
            // Names must be distinct. Two equal ones have no fixed order between them, so the two
            // lists of positions could differ although both are sorted correctly.
            if (!seen.contains(name)) {
                seen.insert(name);
                texts << name;
            }
        }
        const NameList names = NameList::of(texts);
        // What is sorted are positions in the list, while the names themselves stay where they
        // are.
        std::vector<std::uint32_t> atOnce(static_cast<std::size_t>(count));
        std::iota(atOnce.begin(), atOnce.end(), 0u);
        std::sort(atOnce.begin(), atOnce.end(), [&](std::uint32_t a, std::uint32_t b) {
            return naturallyBefore(names.at(a), names.at(b));
        });
        // The sizes for one thread go from a single name to 130, which 1000 is not a multiple of:
        // seven runs of 130 make 910 and leave 90 over.
        for (const std::size_t perThread : {std::size_t(1), std::size_t(3), std::size_t(130)}) {
            std::vector<std::uint32_t> inRuns(static_cast<std::size_t>(count));
            std::iota(inRuns.begin(), inRuns.end(), 0u);
            // Starts from the reverse order, so that the result cannot be right just because the
            // positions came in the same order as for the other sort.
            std::reverse(inRuns.begin(), inRuns.end());
            sortNaturally(inRuns, names, perThread);
            // The message gives both numbers, as a failure in a nested loop would otherwise not
            // tell which case it was.
            QVERIFY2(inRuns == atOnce,
                     qPrintable(QStringLiteral("%1 names, %2 a thread").arg(count).arg(perThread)));
        }
    }
}

// Supplies main with the application object that the widgets need. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestFolderWindow)
#include "tst_edit_window.moc"
