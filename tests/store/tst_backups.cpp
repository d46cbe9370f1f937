// Backups of data.json before a change that deletes or merges a tag, and
// before a restore: kept beside it in backups/, named by time, pruned, and
// put back whole.

#include "backups.h"
#include "storeerror.h"
#include "tagstore.h"
#include "testdata.h"

#include <QDir>
#include <QtTest>

namespace {

// Three tags and two files, counts that a later test reads back as 3 and 2. Both "work" and
// "photo" exist here, so renaming one to the other is a merge.
const QByteArray kData = databaseWith({"work", "photo", "travel"},
                                      {{"a.txt", {"work", "photo"}}, {"b.txt", {"travel"}}});

// The names come in ascending order. A folder with no backups/ yet gives an empty list, so a test
// expecting no backup needs no case of its own.
QStringList backupNames(const TestProgramFolder& folder) {
    return QDir(folder.filePath("backups")).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test it is named after. Each test builds its own program folder, so none depends on the order
// they run in.
class TestBackups : public QObject {
    Q_OBJECT

private slots:
    void changesThatLoseTagsAreBackedUp_data();
    void changesThatLoseTagsAreBackedUp();
    void namesSortByTimeAndStayUnique();
    void theNewestTwentyAreKeptWithinTenTimesTheSize();
    void aBackupThatCannotBeWrittenStopsTheChange_data();
    void aBackupThatCannotBeWrittenStopsTheChange();
    void restorePutsTheBackupBackAndKeepsTheCurrent();
    void restoreRefusesWhatIsNoDatabase();
};

void TestBackups::changesThatLoseTagsAreBackedUp_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("backedUp");
    QTest::addColumn<bool>("kept"); // the program's way: the database kept in memory
    // Every change runs twice, once with the store as constructed and once after
    // keepBetweenCalls(), since both ways must make the same backups.
    for (const bool kept : {false, true}) {
        const char* const way = kept ? ", kept" : "";
        QTest::addRow("delete%s", way) << "delete work" << true << kept;
        // No tag "nope" exists in kData, so nothing is lost and no backup may appear.
        QTest::addRow("delete, refused%s", way) << "delete nope" << false << kept;
        QTest::addRow("merge%s", way) << "rename work photo" << true << kept;
        // "job" is a new name, so the tag survives under it and nothing is merged. Compare the row
        // above, where "photo" already exists.
        QTest::addRow("rename%s", way) << "rename work job" << false << kept;
        QTest::addRow("add%s", way) << "add new" << false << kept;
        QTest::addRow("tag%s", way) << "tag work b.txt" << false << kept;
    }
}

// A deletion or a merge keeps data.json as it stood, byte for byte; no
// other change keeps anything.
void TestBackups::changesThatLoseTagsAreBackedUp() {
    QFETCH(QString, change);
    QFETCH(bool, backedUp);
    QFETCH(bool, kept);
    TestProgramFolder folder(kData);
    TagStore store(folder.jsonPath());
    if (kept)
        store.keepBetweenCalls();
    // The first word picks the call and the rest are its arguments, so a tag or file name in the
    // rows must not contain a space.
    const QStringList words = change.split(' ');
    if (words[0] == "delete")
        store.deleteTags({words[1]});
    else if (words[0] == "rename")
        store.renameTag(words[1], words[2]);
    else if (words[0] == "add")
        store.addTags({words[1]});
    else
        store.tagFiles(TagChange::Add, words[1], {words[2]});

    const QStringList names = backupNames(folder);
    QCOMPARE(names.size(), backedUp ? 1 : 0);
    if (!backedUp)
        return;
    // data.json has already changed by now, so equality with kData shows that the copy holds the
    // state before the change.
    QCOMPARE(folder.readFile("backups/" + names.first()), kData);
    // The changes after it leave it as it was.
    store.addTags({"later"});
    store.tagFiles(TagChange::Add, "later", {"b.txt"});
    QCOMPARE(folder.readFile("backups/" + names.first()), kData);
}

void TestBackups::namesSortByTimeAndStayUnique() {
    TestProgramFolder folder(kData);
    // A fixed time is handed in, so that the file names can be written out in full below.
    const QDateTime second(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Three backups in the same second: the first takes the plain name, the next two get -2 and -3
    // instead of overwriting it.
    for (int i = 0; i < 3; ++i)
        keepBackup(folder.jsonPath(), second).keep();
    keepBackup(folder.jsonPath(), second.addSecs(1)).keep();
    // Plain name order is not time order within a second: '-' sorts before '.', so the first
    // backup, without a number, comes after -2 and -3.
    QCOMPARE(backupNames(folder),
             (QStringList{"data-20260304-050607-2.json", "data-20260304-050607-3.json",
                          "data-20260304-050607.json", "data-20260304-050608.json"}));
    QStringList newestFirst;
    for (const BackupEntry& backup : TagStore(folder.jsonPath()).backups())
        newestFirst << backup.name;
    // backups() has to undo that: newest first, and within one second the higher number is the
    // newer, with the unnumbered one last.
    QCOMPARE(newestFirst,
             (QStringList{"data-20260304-050608.json", "data-20260304-050607-3.json",
                          "data-20260304-050607-2.json", "data-20260304-050607.json"}));
    const BackupEntry first = TagStore(folder.jsonPath()).backups().front();
    // This is the time given to keepBackup, one second after 05:06:07, and not the moment the test
    // wrote the file.
    QCOMPARE(first.time, QStringLiteral("2026-03-04 05:06:08"));
    QCOMPARE(first.size, qint64(kData.size()));
    QCOMPARE(first.tags, 3);
    QCOMPARE(first.files, 2);
}

void TestBackups::theNewestTwentyAreKeptWithinTenTimesTheSize() {
    TestProgramFolder folder(kData);
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    // The parts in single quotes are literal text in a Qt date format. This gives
    // data-20260101-000000.json.
    const QString earliest = start.toString("'data-'yyyyMMdd-HHmmss'.json'");
    // Copies as large as data.json: ten of them make ten times its size.
    for (int i = 0; i < 25; ++i)
        keepBackup(folder.jsonPath(), start.addSecs(i)).keep();
    QStringList names = backupNames(folder);
    // Here the size limit decides before the count does: 25 copies would pass the limit of twenty,
    // but only ten fit in ten times the size of data.json.
    QCOMPARE(names.size(), kBackupsSizeFactor);
    // Of seconds 0 to 24 the newest ten stay, 15 to 24.
    QCOMPARE(names.first(), start.addSecs(15).toString("'data-'yyyyMMdd-HHmmss'.json'"));

    // Small ones, made earlier: then the count holds them to twenty.
    for (const QString& name : names)
        QVERIFY(QFile::remove(folder.filePath("backups/" + name)));
    // Written directly and not through keepBackup, so that nothing is pruned until the call after
    // the loop.
    for (int i = 0; i < 24; ++i) {
        QFile tiny(folder.filePath(
            "backups/" + start.addSecs(i).toString("'data-'yyyyMMdd-HHmmss'.json'")));
        QVERIFY(tiny.open(QIODevice::WriteOnly));
        tiny.write("{}");
    }
    // The 25th backup starts the pruning. The 24 files of two bytes and one full copy stay far
    // below ten times the size, so only the count can remove any.
    keepBackup(folder.jsonPath(), start.addSecs(100)).keep();
    names = backupNames(folder);
    QCOMPARE(names.size(), kBackupsKept);
    // 25 files less the oldest five, seconds 0 to 4, leaves twenty that begin at second 5.
    QCOMPARE(names.first(), start.addSecs(5).toString("'data-'yyyyMMdd-HHmmss'.json'"));
    QCOMPARE(names.last(), start.addSecs(100).toString("'data-'yyyyMMdd-HHmmss'.json'"));
    QVERIFY(!names.contains(earliest));
}

// backups/ that is a file: the deletion is refused with a message, and
// data.json stays as it was.
void TestBackups::aBackupThatCannotBeWrittenStopsTheChange_data() {
    QTest::addColumn<bool>("kept");
    QTest::newRow("read from the file") << false;
    QTest::newRow("kept in memory") << true;
}

void TestBackups::aBackupThatCannotBeWrittenStopsTheChange() {
    QFETCH(bool, kept);
    TestProgramFolder folder(kData);
    // An ordinary file under this name keeps the folder from being created, which makes the backup
    // fail on every platform without changing permissions.
    QFile blocker(folder.filePath("backups"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TagStore store(folder.jsonPath());
    if (kept)
        store.keepBetweenCalls();
    try {
        store.deleteTags({"work"});
        // Reached only when deleteTags returns without throwing.
        QFAIL("the deletion went on without its backup");
    } catch (const StoreError& error) {
        QCOMPARE(error.kind(), StoreError::Kind::WriteFailed);
        QVERIFY2(error.message().contains(QStringLiteral("备份")), qPrintable(error.message()));
    }
    QCOMPARE(folder.readData(), kData);
    // No temporary file of the change is left beside it.
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    // QDir::Hidden is needed in the listing above, because the names looked for begin with a dot.
    QVERIFY2(left.filter(".data.json.").isEmpty(), qPrintable(left.join(' ')));
    // Nor does the program show the deletion that was not written.
    QVERIFY(store.tags().contains("work"));
}

void TestBackups::restorePutsTheBackupBackAndKeepsTheCurrent() {
    TestProgramFolder folder(kData);
    TagStore store(folder.jsonPath());
    store.deleteTags({"work"});
    const QByteArray afterDelete = folder.readData();
    QVERIFY(afterDelete != kData);

    // An empty name means the newest backup, here the only one, made by the deletion. The call
    // returns the name of the backup it used.
    const QString restored = store.restoreBackup(QString());

    QCOMPARE(folder.readData(), kData);
    QCOMPARE(store.tags(), (QStringList{"work", "photo", "travel"}));
    const std::vector<BackupEntry> backups = store.backups();
    // One backup comes from the deletion and one from the restore, which saves the current file
    // before replacing it.
    QCOMPARE(backups.size(), std::size_t(2));
    // The file replaced is the newest backup now; the one restored stays.
    QCOMPARE(folder.readFile("backups/" + backups.front().name), afterDelete);
    // Both backups may fall in the same second, so this order can rest on the number in the name
    // as well as on the time.
    QCOMPARE(backups.back().name, restored);
    // And back again, by name.
    store.restoreBackup(backups.front().name);
    QCOMPARE(folder.readData(), afterDelete);
}

void TestBackups::restoreRefusesWhatIsNoDatabase() {
    TestProgramFolder folder(kData);
    QVERIFY(QDir().mkpath(folder.filePath("backups")));
    QFile broken(folder.filePath("backups/data-20260101-000000.json"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Valid JSON, but an array where a database is an object, so parsing alone does not catch it.
    broken.write("[1, 2]");
    broken.close();
    TagStore store(folder.jsonPath());
    QVERIFY_EXCEPTION_THROWN(store.restoreBackup(QString()), StoreError);
    QVERIFY_EXCEPTION_THROWN(store.restoreBackup("data-20990101-000000.json"), StoreError);
    QCOMPARE(folder.readData(), kData);
    // A refused restore must not leave a backup of the current file behind either.
    QCOMPARE(backupNames(folder), QStringList{"data-20260101-000000.json"});
    // A backup that cannot be read as a database is still listed, with -1 for its tag count.
    QCOMPARE(store.backups().front().tags, -1);
}

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
