// Where tagged files were seen: places.json is kept from what the windows and
// the command line see, pruned when looked at, and leads the search window
// back to a found file's folder.

#include "apppaths.h"
#include "edit_window.h"
#include "filemanager.h"
#include "places.h"
#include "recordinginteraction.h"
#include "search_window.h"
#include "testdata.h"

#include <QtTest>

namespace {

// a.jpg is the one recorded file. The tests compare the data file with these exact bytes to show
// that keeping places leaves it alone.
const QByteArray kTagged =
    R"({"mark_all": ["work"], "file_all": ["a.jpg"], "mark": {"work": ["a.jpg"]}, )"
    R"("file": {"a.jpg": ["work"]}})";

// A folder holding the given (empty) files.
QString makeFolder(const QTemporaryDir& parent, const QString& name, const QStringList& files) {
    // The folder lies inside parent, which deletes it when it goes out of scope, so parent must
    // outlive every use of the returned path.
    const QString folder = parent.filePath(name);
    QDir().mkpath(folder);
    // Opening for writing creates the file, and the temporary QFile closes it again at the end of
    // the statement.
    for (const QString& file : files)
        QFile(QDir(folder).filePath(file)).open(QIODevice::WriteOnly);
    return folder;
}

} // namespace

class TestPlaces : public QObject {
    Q_OBJECT

private slots:
    void newestFirstAndAtMostEight();
    void foldersWhereTheFileIsGoneAreDropped();
    void unusableRecordIsMovedAside();
    void folderListingRecordsTaggedEntries();
    void searchWindowOpensTheFolder_data();
    void searchWindowOpensTheFolder();
};

void TestPlaces::newestFirstAndAtMostEight() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    QStringList seen;
    // The folders are really created, because a lookup drops those that do not hold the file.
    // After the loop seen runs from f9 down to f0.
    for (int i = 0; i < 10; ++i) {
        seen.prepend(makeFolder(parent, QStringLiteral("f%1").arg(i), {"a.jpg"}));
        recordPlaces(program.jsonPath(), {"a.jpg"}, seen.first());
    }
    recordPlaces(program.jsonPath(), {"a.jpg"}, seen.at(3)); // seen again: first once more
    // seen.at(3) is f6, so the expected order is f6, then f9, f8, f7, then f5, f4, f3, f2. That
    // makes eight; f1 and f0 have fallen off the end.
    const QStringList expected = QStringList{seen.at(3)} + seen.mid(0, 3) + seen.mid(4, 4);
    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), expected);
    QCOMPARE(program.readData(), kTagged);
}

void TestPlaces::foldersWhereTheFileIsGoneAreDropped() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    const QString kept = makeFolder(parent, "kept", {"a.jpg"});
    const QString emptied = makeFolder(parent, "emptied", {"a.jpg"});
    recordPlaces(program.jsonPath(), {"a.jpg"}, kept);
    recordPlaces(program.jsonPath(), {"a.jpg"}, emptied);
    // Only the file is removed and the folder stays, so the lookup has to test for the file
    // itself.
    QVERIFY(QFile::remove(QDir(emptied).filePath("a.jpg")));
    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), QStringList{kept});
    // This must follow the knownFolders call, since that lookup is what writes the shortened
    // record back.
    QVERIFY(!program.readFile("places.json").contains("emptied"));
}

void TestPlaces::unusableRecordIsMovedAside() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QFile broken(program.filePath("places.json"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{\"a.jpg\": [");
    // Closing flushes the cut-off JSON to disk before the calls below read it.
    broken.close();
    QTemporaryDir parent;
    const QString folder = makeFolder(parent, "docs", {"a.jpg"});
    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), QStringList()); // a reader changes nothing
    // Recording is what moves the bad file away; it then starts a new record that holds only this
    // folder.
    recordPlaces(program.jsonPath(), {"a.jpg"}, folder);
    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), QStringList{folder});
    const QStringList aside =
        QDir(program.path()).entryList({QStringLiteral("places-broken-*.json")});
    // Exactly one file was set aside, and first() below relies on that. Its bytes must be the
    // broken ones, so nothing the user had is lost.
    QCOMPARE(aside.size(), 1);
    QCOMPARE(program.readFile(aside.first()), QByteArray("{\"a.jpg\": ["));
    QCOMPARE(program.readData(), kTagged);
}

// Listing a folder records where its tagged entries are, not the others.
void TestPlaces::folderListingRecordsTaggedEntries() {
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    const QString folder = makeFolder(parent, "docs", {"a.jpg", "b.jpg"});
    RecordingInteraction ui;
    // The answer is queued before the click, because the click is what asks for a folder.
    ui.folderAnswers << folder;
    edit_window window;
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
    QCOMPARE(knownFolders(program.jsonPath(), "a.jpg"), QStringList{folder});
    QCOMPARE(knownFolders(program.jsonPath(), "b.jpg"), QStringList());
}

void TestPlaces::searchWindowOpensTheFolder_data() {
    QTest::addColumn<int>("folders"); // where a.jpg was seen
    QTest::addColumn<int>("choice");  // the chooser's answer
    QTest::addColumn<int>("opened");  // which folder is opened; -1: none
    QTest::newRow("none known") << 0 << -1 << -1;
    QTest::newRow("one: opened at once") << 1 << -1 << 0;
    // With two folders seen is f1, f0, so choice 1 means f0, the one seen earlier. opened is an
    // index into the same list.
    QTest::newRow("two: the one chosen") << 2 << 1 << 1;
    QTest::newRow("two: chooser closed") << 2 << -1 << -1;
}

// A double-click on a found file name opens its folder through the seam.
void TestPlaces::searchWindowOpensTheFolder() {
    QFETCH(int, folders);
    QFETCH(int, choice);
    QFETCH(int, opened);
    TestProgramFolder program;
    program.writeData(kTagged);
    QTemporaryDir parent;
    QStringList seen;
    for (int i = 0; i < folders; ++i) {
        // Prepending keeps seen newest first, the order in which knownFolders returns the folders,
        // so the chooser's index also fits seen.
        seen.prepend(makeFolder(parent, QStringLiteral("f%1").arg(i), {"a.jpg"}));
        recordPlaces(program.jsonPath(), {"a.jpg"}, seen.first());
    }
    RecordingInteraction ui;
    ui.choice = choice;
    search_window window;
    window.show();
    // The item's rectangle is used for the clicks below, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QListWidgetItem* item = window.listWidget->item(0);
    QCOMPARE(item->text(), QStringLiteral("a.jpg"));
    // visualItemRect gives viewport coordinates, which is why the clicks go to the viewport and
    // not to the list widget.
    const QPoint at = window.listWidget->visualItemRect(item).center();
    // A double-click is a press and release, then a second press and release.
    QTest::mouseClick(window.listWidget->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(window.listWidget->viewport(), Qt::LeftButton, {}, at);

    // The chooser appears only when there is a real choice, and a notice only when no folder is
    // known; a single folder needs neither.
    QCOMPARE(ui.questions.size(), folders > 1 ? 1 : 0);
    QCOMPARE(ui.notices.size(), folders == 0 ? 1 : 0);
    if (opened < 0) {
        QCOMPARE(ui.started.size(), 0);
        return;
    }
    QCOMPARE(ui.started.size(), 1);
    // The expected command comes from the same helper, so the test need not repeat what differs
    // between platforms.
    const FileManagerCommand expected = fileManagerCommand(seen.at(opened));
    QCOMPARE(ui.started.first().program, expected.program);
    QCOMPARE(ui.started.first().arguments, expected.arguments);
#ifdef Q_OS_WIN
    // The comparison above would pass even if the helper left forward slashes in the path, so the
    // separator is checked by itself.
    QVERIFY(ui.started.first().arguments.first().contains(QLatin1Char('\\')));
#endif
}

QTEST_MAIN(TestPlaces)
#include "tst_places.moc"
