// Where tagged files were seen: places.json is kept from what the windows and
// the command line see, pruned when looked at, and leads the search window
// back to a found file's folder.

#include "apppaths.h"
#include "edit_file_window.h"
#include "edit_window.h"
#include "filemanager.h"
#include "pathchoice.h"
#include "places.h"
#include "recordinginteraction.h"
#include "search_window.h"
#include "tagstore.h"
#include "testdata.h"
#include "views.h"

#include <QHelpEvent>
#include <QListWidget>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

namespace {

const QByteArray kTagged =
    R"({"mark_all": ["work"], "file_all": ["a.jpg"], "mark": {"work": ["a.jpg"]}, )"
    R"("file": {"a.jpg": ["work"]}})";

// A folder holding the given (empty) files.
QString makeFolder(const QTemporaryDir& parent, const QString& name, const QStringList& files) {
    const QString folder = parent.filePath(name);
    QDir().mkpath(folder);
    for (const QString& file : files)
        QFile(QDir(folder).filePath(file)).open(QIODevice::WriteOnly);
    return folder;
}

// Records that a.jpg was seen in new folders of these names, in this order;
// returns their paths, newest first.
QStringList seenIn(const TestProgramFolder& program, const QTemporaryDir& parent,
                   const QStringList& folders) {
    QStringList seen;
    for (const QString& name : folders) {
        seen.prepend(makeFolder(parent, name, {"a.jpg"}));
        recordPlaces(program.jsonPath(), {"a.jpg"}, seen.first());
    }
    return seen;
}

// The cell of a.jpg where the search window shows file names: the list of
// names, or the results of a search for the tag "work".
QAbstractItemView* showA(search_window& window, bool inResults, QRect& cell) {
    if (!inResults) {
        cell = window.fileList->visualRect(window.fileList->model()->index(0, 0));
        return window.fileList;
    }
    QTest::mouseClick(window.pushButton_2, Qt::LeftButton);
    QListWidget* tags = window.listWidget;
    const QPoint work =
        tags->visualItemRect(tags->findItems("work", Qt::MatchExactly).first()).center();
    QTest::mouseClick(tags->viewport(), Qt::LeftButton, {}, work);
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    cell = window.tableWidget->visualItemRect(
        window.tableWidget->findItems("a.jpg", Qt::MatchExactly).first());
    return window.tableWidget;
}

// Records like its base, but shows the real list of folders to choose from,
// which `answer` then works as a person would, while it is open.
class RealPathChoice : public RecordingInteraction {
public:
    int choosePath(QWidget* parent, const QString& title, const QString& text,
                   const QStringList& paths) override {
        RecordingInteraction::choosePath(parent, title, text, paths);
        PathChoiceDialog dialog(parent, title, text, paths);
        QTimer::singleShot(0, &dialog, [&] {
            // As a window manager does for a new modal dialog.
            dialog.activateWindow();
            if (QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }))
                answer(dialog);
            else
                dialog.reject();
        });
        dialog.exec();
        return dialog.chosen();
    }
    std::function<void(PathChoiceDialog&)> answer;
};

} // namespace

class TestPlaces : public QObject {
    Q_OBJECT

private slots:
    void newestFirstAndAtMostEight();
    void recordingGivesTheWrittenRecord_data();
    void recordingGivesTheWrittenRecord();
    void listedAgainAfterAChangeMeanwhile_data();
    void listedAgainAfterAChangeMeanwhile();
    void foldersWhereTheFileIsGoneAreDropped();
    void everyPlaceAtOnceAsOneByOne_data();
    void everyPlaceAtOnceAsOneByOne();
    void someNamesInEitherForm();
    void unusableRecordIsMovedAside();
    void recordThatCannotBeWrittenBackIsMovedAside();
    void recordThatCannotBeKeptIsTold();
    void folderListingRecordsTaggedEntries();
    void editorRecordsTheFolderItWritesFor();
    void searchWindowOpensTheFolder_data();
    void searchWindowOpensTheFolder();
    void searchWindowToolTipShowsTheFolders();
    void choiceAmongFoldersByKeyboard_data();
    void choiceAmongFoldersByKeyboard();
    void choiceListElidesLongPaths();
    void fileManagerThatCannotStartIsTold();
};

void TestPlaces::newestFirstAndAtMostEight() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    const QStringList seen =
        seenIn(program, parent, {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"});
    recordPlaces(program.jsonPath(), {"a.jpg"}, seen.at(3)); // seen again: first once more
    const QStringList expected = QStringList{seen.at(3)} + seen.mid(0, 3) + seen.mid(4, 4);
    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), expected);
    QCOMPARE(program.readData(), kTagged);
}

void TestPlaces::listedAgainAfterAChangeMeanwhile_data() {
    QTest::addColumn<QByteArray>("meanwhile"); // written over places.json; null: nothing
    QTest::addColumn<QStringList>("names");    // of the second listing
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("expected");
    const QStringList ab{"a.jpg", "b.jpg"};
    const QByteArray asLeft = R"({"a.jpg": ["/d"], "b.jpg": ["/d"]})";
    QTest::newRow("nothing changed") << QByteArray() << ab << "/d" << asLeft;
    QTest::newRow("the record emptied by another program")
        << QByteArray("{}") << ab << "/d" << asLeft;
    QTest::newRow("another folder put first by another program")
        << QByteArray(R"({"a.jpg": ["/elsewhere", "/d"], "b.jpg": ["/d"]})") << ab << "/d"
        << QByteArray(R"({"a.jpg": ["/d", "/elsewhere"], "b.jpg": ["/d"]})");
    QTest::newRow("another folder")
        << QByteArray() << ab << "/e"
        << QByteArray(R"({"a.jpg": ["/e", "/d"], "b.jpg": ["/e", "/d"]})");
    QTest::newRow("another name") << QByteArray() << QStringList{"a.jpg", "c.jpg"} << "/d"
                                  << QByteArray(
                                         R"({"a.jpg": ["/d"], "b.jpg": ["/d"], "c.jpg": ["/d"]})");
}

// A folder listed again with the same names finds the record as the listing
// before left it; whatever changed since, in the record or in the listing,
// is recorded all the same.
void TestPlaces::listedAgainAfterAChangeMeanwhile() {
    TestProgramFolder program;
    recordPlaces(program.jsonPath(), {"a.jpg", "b.jpg"}, QStringLiteral("/d"));
    QFETCH(QByteArray, meanwhile);
    if (!meanwhile.isNull()) {
        QFile file(
            program.filePath(QStringLiteral("places.json"))); // in place, as an editor may save
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(meanwhile), meanwhile.size());
    }
    QFETCH(QStringList, names);
    QFETCH(QString, folder);
    recordPlaces(program.jsonPath(), names, folder);
    QTEST(program.readFile(QStringLiteral("places.json")), "expected");
}

void TestPlaces::recordingGivesTheWrittenRecord_data() {
    QTest::addColumn<QByteArray>("record"); // null: no places.json yet
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no record yet") << QByteArray() << QStringList{"a.jpg", "b.jpg"} << "/d"
                                   << QByteArray(R"({"a.jpg": ["/d"], "b.jpg": ["/d"]})");
    QTest::newRow("an empty record")
        << QByteArray("{}") << QStringList{"a.jpg"} << "/d" << QByteArray(R"({"a.jpg": ["/d"]})");
    QTest::newRow("seen there last")
        << QByteArray(R"({"a.jpg": ["/d", "/e"]})") << QStringList{"a.jpg"} << "/d"
        << QByteArray(R"({"a.jpg": ["/d", "/e"]})");
    QTest::newRow("seen there before")
        << QByteArray(R"({"a.jpg": ["/e", "/d", "/f"], "b.jpg": ["/e"]})") << QStringList{"a.jpg"}
        << "/d" << QByteArray(R"({"a.jpg": ["/d", "/e", "/f"], "b.jpg": ["/e"]})");
    QTest::newRow("eight at most")
        << QByteArray(R"({"a.jpg": ["/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"]})")
        << QStringList{"a.jpg"} << "/9"
        << QByteArray(R"({"a.jpg": ["/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"]})");
    QTest::newRow("new names last, a repeated one once")
        << QByteArray(R"({"a.jpg": ["/e"], "z.jpg": ["/e"]})")
        << QStringList{"c.jpg", "a.jpg", "c.jpg", "b.jpg"} << "/d"
        << QByteArray(R"({"a.jpg": ["/d", "/e"], "z.jpg": ["/e"], "c.jpg": ["/d"], )"
                      R"("b.jpg": ["/d"]})");
    QTest::newRow("escaped names and folders")
        << QByteArray(R"({"\u7167.jpg": ["/e"]})")
        << QStringList{QString::fromUtf8("照.jpg"), R"(say "hi"\.txt)"}
        << QString::fromUtf8("/照片")
        << QByteArray(R"({"\u7167.jpg": ["/\u7167\u7247", "/e"], )"
                      R"("say \"hi\"\\.txt": ["/\u7167\u7247"]})");
    QTest::newRow("a list holding other values")
        << QByteArray(R"({"a.jpg": [1, "/d", "/e"]})") << QStringList{"a.jpg"} << "/d"
        << QByteArray(R"({"a.jpg": ["/d", 1, "/e"]})");
    QTest::newRow("an empty list") << QByteArray(R"({"a.jpg": []})") << QStringList{"a.jpg"} << "/d"
                                   << QByteArray(R"({"a.jpg": ["/d"]})");
    QTest::newRow("not a list") << QByteArray(R"({"a.jpg": "/e", "b.jpg": ["/e"]})")
                                << QStringList{"a.jpg", "b.jpg"} << "/d"
                                << QByteArray(R"({"a.jpg": ["/d"], "b.jpg": ["/d", "/e"]})");
}

// The record comes out the same whether it is changed in its text or, when
// the text is not exactly as written, through a full read.
void TestPlaces::recordingGivesTheWrittenRecord() {
    QFETCH(QByteArray, record);
    QFETCH(QStringList, names);
    QFETCH(QString, folder);
    QFETCH(QByteArray, expected);
    TestProgramFolder program;
    program.writeData(kTagged);
    const QString places = placesPathFor(program.jsonPath());
    const auto recordOver = [&](const QByteArray& before) {
        QFile::remove(places);
        QFile file(places);
        if (!before.isNull() && (!file.open(QIODevice::WriteOnly) || file.write(before) < 0))
            return QByteArray("cannot write places.json");
        file.close();
        recordPlaces(program.jsonPath(), names, folder);
        return program.readFile("places.json");
    };
    QCOMPARE(recordOver(record), expected);
    if (!record.isNull()) {
        // A line break after the record is valid, but not the written form.
        const QByteArray unchanged = record + "\n";
        QCOMPARE(recordOver(unchanged), expected == record ? unchanged : expected);
    }
}

void TestPlaces::foldersWhereTheFileIsGoneAreDropped() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    const QStringList seen = seenIn(program, parent, {"kept", "emptied"});
    const QString kept = seen.at(1);
    const QString emptied = seen.at(0);
    QVERIFY(QFile::remove(QDir(emptied).filePath("a.jpg")));
    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), QStringList{kept});
    QVERIFY(!program.readFile("places.json").contains("emptied"));
}

// The record of every name at once, which a window's tooltips take, gives
// each name the folders that looking it up alone gives, and drops the
// folders where a name is gone from the record as that does: in the written
// form (read in place) and in any other (parsed).
void TestPlaces::everyPlaceAtOnceAsOneByOne_data() {
    QTest::addColumn<bool>("written"); // in the written form
    QTest::newRow("written form") << true;
    QTest::newRow("another form") << false;
}

void TestPlaces::everyPlaceAtOnceAsOneByOne() {
    QFETCH(bool, written);
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    const QStringList names{"a.jpg", QStringLiteral("标签 x.txt"), QStringLiteral("\uFEFFbom.txt"),
                            "gone.txt"};
    const QString one = makeFolder(parent, QStringLiteral("一"), names);
    const QString two = makeFolder(parent, "two", {names[0], names[3]});
    recordPlaces(program.jsonPath(), names, one);
    recordPlaces(program.jsonPath(), {names[0], names[3]}, two);
    QVERIFY(QFile::remove(QDir(two).filePath(names[3])));
    QVERIFY(QFile::remove(QDir(one).filePath(names[3])));
    if (!written) {
        QByteArray text = program.readFile("places.json");
        text.replace(", ", ",  ");
        QFile file(program.filePath("places.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    const std::shared_ptr<const KnownPlaces> all = allKnownPlaces(program.jsonPath());
    QVERIFY(all);
    QCOMPARE(all->size(), std::size_t(3));
    QVERIFY(!program.readFile("places.json").contains("gone.txt"));
    for (const QString& name : names + QStringList{"never.txt"})
        QCOMPARE(all->foldersOf(name), knownFolders(program.jsonPath(), name));
    QCOMPARE(all->foldersOf(names[0]), (QStringList{two, one}));
    QCOMPARE(all->foldersOf(names[1]), QStringList{one});
}

// A few names looked up, some asked twice, one unknown: the same folders
// from the record in the written form, read in place, as from one parsed.
void TestPlaces::someNamesInEitherForm() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    // A name out of the Basic Multilingual Plane is written as two escapes.
    const QStringList names{"a.jpg", QStringLiteral("标签 x.txt"), QStringLiteral("\uFEFFbom.txt"),
                            QStringLiteral("\U0001F600.txt")};
    const QString one = makeFolder(parent, QStringLiteral("一"), names);
    const QString two = makeFolder(parent, "two", {names[0]});
    recordPlaces(program.jsonPath(), names, one);
    recordPlaces(program.jsonPath(), {names[0]}, two);
    const QStringList asked{names[2], "never.txt", names[0], names[1], names[0], names[3]};
    const QList<QStringList> expected{{one}, {}, {two, one}, {one}, {two, one}, {one}};
    QCOMPARE(knownFoldersOf(program.jsonPath(), asked), expected);

    QByteArray text = program.readFile("places.json");
    text.replace(", ", ",  ");
    QFile file(program.filePath("places.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    QCOMPARE(knownFoldersOf(program.jsonPath(), asked), expected);
}

void TestPlaces::unusableRecordIsMovedAside() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QFile broken(program.filePath("places.json"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{\"a.jpg\": [");
    broken.close();
    QTemporaryDir parent;
    const QString folder = makeFolder(parent, "docs", {"a.jpg"});
    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), QStringList()); // a reader changes nothing
    recordPlaces(program.jsonPath(), {"a.jpg"}, folder);
    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), QStringList{folder});
    const QStringList aside =
        QDir(program.path()).entryList({QStringLiteral("places-broken-*.json")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(program.readFile(aside.first()), QByteArray("{\"a.jpg\": ["));
    QCOMPARE(program.readData(), kTagged);
}

// A record that reads but cannot be written back as it stands (a number of
// 400 digits) is as broken as one that does not read: moved aside, and the
// record starts again, instead of every later record failing.
void TestPlaces::recordThatCannotBeWrittenBackIsMovedAside() {
    TestProgramFolder program;
    program.writeData(kTagged);
    const QByteArray huge = "{\"n\": 1" + QByteArray(400, '0') + "}";
    QFile record(program.filePath("places.json"));
    QVERIFY(record.open(QIODevice::WriteOnly));
    record.write(huge);
    record.close();
    QTemporaryDir parent;
    const QString folder = makeFolder(parent, "docs", {"a.jpg"});

    recordPlaces(program.jsonPath(), {"a.jpg"}, folder);

    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), QStringList{folder});
    const QStringList aside =
        QDir(program.path()).entryList({QStringLiteral("places-broken-*.json")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(program.readFile(aside.first()), huge);
}

// A record that cannot be kept is told, to the editor's user and the folder
// window's, and the tags stand: places.json a link to a drive not plugged in.
void TestPlaces::recordThatCannotBeKeptIsTold() {
#ifdef Q_OS_WIN
    QSKIP("links are made otherwise on Windows");
#endif
    TestProgramFolder program;
    program.writeData(kTagged);
    const QString target = program.filePath("unplugged/places.json");
    QVERIFY(QFile::link(target, program.filePath("places.json")));
    QTemporaryDir parent;
    const QString folder = makeFolder(parent, "docs", {"a.jpg", "b.jpg"});
    RecordingInteraction ui;

    edit_file_window editor;
    editor.setFiles({{"b.jpg", folder}});
    QVERIFY(doubleClickCell(editor.tableWidget, cellWithText(editor.tableWidget, "work")));
    QCOMPARE(TagStore(program.jsonPath()).tagsOfFile("b.jpg"), QStringList{"work"});
    QCOMPARE(ui.notices.size(), 1);
    QVERIFY2(ui.notices[0].contains(QStringLiteral("无法记录")) && ui.notices[0].contains(target),
             qPrintable(ui.notices[0]));

    ui.notices.clear();
    ui.folderAnswers << folder;
    edit_window window;
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
    QTRY_COMPARE(ui.notices.size(), 1);
    QVERIFY2(ui.notices[0].contains(QStringLiteral("无法记录")) && ui.notices[0].contains(target),
             qPrintable(ui.notices[0]));
    QCOMPARE(QFileInfo(program.filePath("places.json")).symLinkTarget(), target);
}

// Listing a folder records where its tagged entries are, not the others.
void TestPlaces::folderListingRecordsTaggedEntries() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    const QString folder = makeFolder(parent, "docs", {"a.jpg", "b.jpg"});
    RecordingInteraction ui;
    ui.folderAnswers << folder;
    edit_window window;
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
    // Recorded beside the window's work, soon after the table is shown.
    QTRY_COMPARE(knownFolders(program.jsonPath(), "a.jpg"), QStringList{folder});
    QCOMPARE(knownFolders(program.jsonPath(), "b.jpg"), QStringList());
}

// A double-click in the editor that writes a file's tags records its folder.
void TestPlaces::editorRecordsTheFolderItWritesFor() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    const QString folder = makeFolder(parent, "docs", {"a.jpg"});
    RecordingInteraction ui;
    edit_file_window editor;
    editor.label->setText("a.jpg");
    editor.label_4->setText(folder);
    editor.show_chosen();
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), QStringList()); // opening records nothing
    const QTableWidgetItem* work = editor.tableWidget_2->item(0, 0);
    QCOMPARE(work->text(), QStringLiteral("work"));
    const QPoint at = editor.tableWidget_2->visualItemRect(work).center();
    QTest::mouseClick(editor.tableWidget_2->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(editor.tableWidget_2->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(editor.tableWidget_2->rowCount(), 0);
    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), QStringList{folder});
}

void TestPlaces::searchWindowOpensTheFolder_data() {
    QTest::addColumn<bool>("inResults"); // in the results of a tag search
    QTest::addColumn<int>("folders");    // where a.jpg was seen
    QTest::addColumn<int>("choice");     // the chooser's answer
    QTest::addColumn<int>("opened");     // which folder is opened; -1: none
    for (const bool inResults : {false, true}) {
        const char* where = inResults ? "results: " : "names: ";
        QTest::addRow("%snone known", where) << inResults << 0 << -1 << -1;
        QTest::addRow("%sone: opened at once", where) << inResults << 1 << -1 << 0;
        QTest::addRow("%stwo: the one chosen", where) << inResults << 2 << 1 << 1;
        QTest::addRow("%stwo: chooser closed", where) << inResults << 2 << -1 << -1;
    }
}

// A double-click on a found file name shows it in its folder through the seam.
void TestPlaces::searchWindowOpensTheFolder() {
    QFETCH(bool, inResults);
    QFETCH(int, folders);
    QFETCH(int, choice);
    QFETCH(int, opened);
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    const QStringList seen = seenIn(program, parent, QStringList{"f0", "f1"}.mid(0, folders));
    RecordingInteraction ui;
    ui.choice = choice;
    search_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QRect cell;
    QAbstractItemView* view = showA(window, inResults, cell);
    // A double-click is a press and release, then a second press and release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());

    QCOMPARE(ui.questions.size(), folders > 1 ? 1 : 0);
    QCOMPARE(ui.notices.size(), folders == 0 ? 1 : 0);
    if (opened < 0) {
        QCOMPARE(ui.started.size(), 0);
        return;
    }
    // a.jpg is there: Explorer selects it; elsewhere the desktop is asked to,
    // and this one cannot, so the folder opens alone.
    const QString file = QDir(seen.at(opened)).filePath(QStringLiteral("a.jpg"));
    FileManagerCommand expected = selectingCommand(file);
    if (expected.program.isEmpty()) {
        QCOMPARE(ui.shownItems, QStringList{file});
        expected = fileManagerCommand(seen.at(opened));
    }
    QCOMPARE(ui.started.size(), 1);
    QCOMPARE(ui.started.first().program, expected.program);
    QCOMPARE(ui.started.first().arguments, expected.arguments);
#ifdef Q_OS_WIN
    QVERIFY(ui.started.first().arguments.last().contains(QLatin1Char('\\')));
#endif
}

// Resting the pointer on a file name shows the folders where it was seen, as
// the window looked them up when it opened: a hover reads no file.
void TestPlaces::searchWindowToolTipShowsTheFolders() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    const QStringList seen = seenIn(program, parent, {"older", "newer"});
    RecordingInteraction ui;
    search_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString expected = QDir::toNativeSeparators(seen.at(0)) + QLatin1Char('\n') +
                             QDir::toNativeSeparators(seen.at(1));
    const auto hover = [&](bool inResults) {
        QRect cell;
        QWidget* viewport = showA(window, inResults, cell)->viewport();
        QToolTip::hideText(); // and waits until the last tooltip is gone
        if (!QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }))
            return QStringLiteral("<the tooltip before stayed>");
        QHelpEvent help(QEvent::ToolTip, cell.center(), viewport->mapToGlobal(cell.center()));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::text();
    };
    // The look-up runs while the window opens; until it ends the tooltip says so.
    const QString first = hover(false);
    QVERIFY2(first == expected || first == QStringLiteral("正在查找所在的文件夹…"),
             qPrintable(first));
    QTRY_COMPARE(hover(false), expected);

    // Whatever places.json holds now is not read again.
    const QByteArray broken("not json");
    QFile record(placesPathFor(program.jsonPath()));
    QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
    record.write(broken);
    record.close();
    for (const bool inResults : {false, true})
        QCOMPARE(hover(inResults), expected);
    QCOMPARE(program.readFile(QStringLiteral("places.json")), broken);
}

void TestPlaces::choiceAmongFoldersByKeyboard_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("opened"); // which of the folders, newest first; -1: none
    QTest::newRow("Return: the newest") << "Return" << 0;
    QTest::newRow("Down, Return") << "Down Return" << 1;
    QTest::newRow("Down, Down, Return") << "Down Down Return" << 2;
    QTest::newRow("Escape") << "Escape" << -1;
    QTest::newRow("Down, Escape") << "Down Escape" << -1;
    QTest::newRow("Tab to 取消, Space") << "Tab Tab Space" << -1;
    QTest::newRow("title bar's close") << "close" << -1;
}

// Return on a file found by a tag search opens the list of the folders where
// it was seen, newest first; the keys choose one, or cancel.
void TestPlaces::choiceAmongFoldersByKeyboard() {
    QFETCH(QString, answer);
    QFETCH(int, opened);
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    const QStringList seen = seenIn(program, parent, {"f0", "f1", "f2"});
    RealPathChoice ui;
    QStringList offered;
    QString focused;
    ui.answer = [&](PathChoiceDialog& dialog) {
        offered = texts(dialog.list());
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "";
        if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != &dialog) {
            dialog.reject(); // keys would go elsewhere
            return;
        }
        if (answer == "close") {
            dialog.close();
            return;
        }
        for (const QString& key : answer.split(' ')) {
            QWidget* at = QApplication::focusWidget();
            if (key == "Return")
                QTest::keyClick(at, Qt::Key_Return);
            else if (key == "Escape")
                QTest::keyClick(at, Qt::Key_Escape);
            else if (key == "Down")
                QTest::keyClick(at, Qt::Key_Down);
            else if (key == "Tab")
                QTest::keyClick(at, Qt::Key_Tab);
            else if (key == "Space")
                QTest::keyClick(at, Qt::Key_Space);
        }
    };
    search_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QRect cell;
    QAbstractItemView* results = showA(window, true, cell);
    QVERIFY(focusView(results));
    QCOMPARE(results->currentIndex().data().toString(), QStringLiteral("a.jpg"));
    QTest::keyClick(results, Qt::Key_Return);

    QStringList shown;
    for (const QString& folder : seen)
        shown << QDir::toNativeSeparators(folder);
    QCOMPARE(ui.pathChoices, QList<QStringList>{shown});
    QCOMPARE(offered, shown);
    QCOMPARE(focused, QStringLiteral("paths"));
    QVERIFY(ui.notices.isEmpty());
    if (opened < 0) {
        QCOMPARE(ui.started.size(), 0);
        QCOMPARE(ui.shownItems.size(), 0);
        return;
    }
    const QString file = QDir(seen.at(opened)).filePath(QStringLiteral("a.jpg"));
    const FileManagerCommand selecting = selectingCommand(file);
    if (selecting.program.isEmpty())
        QCOMPARE(ui.shownItems, QStringList{file});
    else
        QCOMPARE(ui.started.first().arguments, selecting.arguments);
}

// A path longer than the list is wide shows elided in the middle within the
// list's width, and whole in its tooltip.
void TestPlaces::choiceListElidesLongPaths() {
    const QString longPath =
        QDir::toNativeSeparators(QStringLiteral("/home/user/") + QString(30, QLatin1Char('d')) +
                                 QStringLiteral("/照片/2024/旅行/") +
                                 QString(40, QLatin1Char('x')) + QStringLiteral("/end"));
    PathChoiceDialog dialog(nullptr, QStringLiteral("打开文件位置"), QStringLiteral("?"),
                            {longPath, QStringLiteral("/short")});
    dialog.resize(300, 240);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* list = dialog.list();
    const QRect row = list->visualItemRect(list->item(0));
    QVERIFY2(row.width() <= list->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(row.width()).arg(list->viewport()->width())));
    QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
    QVERIFY(list->fontMetrics().horizontalAdvance(longPath) > row.width());

    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, row.center(), list->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(list->viewport(), &help);
    QCOMPARE(QToolTip::text(), longPath);
    // A path that fits has its tooltip too: the list says where, not how long.
    const QRect shortRow = list->visualItemRect(list->item(1));
    QToolTip::hideText();
    QVERIFY(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }));
    QHelpEvent shortHelp(QEvent::ToolTip, shortRow.center(),
                         list->viewport()->mapToGlobal(shortRow.center()));
    QApplication::sendEvent(list->viewport(), &shortHelp);
    QCOMPARE(QToolTip::text(), QStringLiteral("/short"));
}

// When the file manager cannot be started, the search window's double-click
// says which folder could not be opened, and why.
void TestPlaces::fileManagerThatCannotStartIsTold() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    // Seen in a folder a.jpg has left: the folder alone is opened.
    const QStringList seen = seenIn(program, parent, {"f0"});
    RecordingInteraction ui;
    ui.startsSucceed = false;
    search_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QRect cell;
    QAbstractItemView* view = showA(window, false, cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());

    QCOMPARE(ui.started.size(), 1);
    QCOMPARE(ui.notices.size(), 1);
    QVERIFY2(ui.notices[0].contains(QDir::toNativeSeparators(seen[0])), qPrintable(ui.notices[0]));
    QVERIFY2(ui.notices[0].contains(ui.started[0].program), qPrintable(ui.notices[0]));
    QVERIFY2(ui.notices[0].contains(QStringLiteral("No such file or directory")),
             qPrintable(ui.notices[0]));
}

QTEST_MAIN(TestPlaces)
#include "tst_places.moc"
