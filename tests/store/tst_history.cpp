// Undo and redo of the changes this process made: the very bytes back, in
// one write, and never over a change made since by someone else.

#include "datawrites.h"
#include "storeerror.h"
#include "tagstore.h"
#include "testdata.h"
#include "textdelta.h"

#include <QRandomGenerator>
#include <QtTest>
#include <functional>

namespace {

const QByteArray kData = databaseWith({"work", "photo", "travel"},
                                      {{"a.txt", {"work", "photo"}}, {"b.txt", {"travel"}}});

// A text like data.json at some thousands of files.
QByteArray bigText(int files) {
    QByteArray text = "{\"file\": {";
    for (int i = 0; i < files; ++i)
        text += "\"IMG_" + QByteArray::number(i) + ".JPG\": [\"travel\", \"family\"], ";
    return text + "}}";
}

using Change = std::function<void(TagStore&)>;

StoreError::Kind failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const StoreError& error) {
        return error.kind();
    }
    return StoreError::Kind::Missing; // stands for "none" here: never thrown by these
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void deltaRebuildsTheTarget_data();
    void deltaRebuildsTheTarget();
    void deltaOfAFewEditsIsSmall();
    void deltaLetsGoOnlyOfWhatItHasRead_data();
    void deltaLetsGoOnlyOfWhatItHasRead();
    void undoAndRedoGiveTheBytesBack_data();
    void undoAndRedoGiveTheBytesBack();
    void changeMadeSinceRefusesUndoAndRedo();
    void aHundredChangesAreUndone();
    void aNewChangeEndsTheRedo();
    void undoChangesPutsSeveralBackInOneWrite();
    void undoChangesRefusesWhenAnotherChangeCameAfter();
};

void TestHistory::initTestCase() {
    TagStore(QString()).keepHistory();
}

void TestHistory::deltaRebuildsTheTarget_data() {
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("target");
    const QByteArray big = bigText(3000);
    QByteArray scattered = big;
    scattered.insert(100, "\"new\", ");
    scattered.remove(50000, 40);
    scattered.replace(90000, 5, "XYZ");
    scattered.append("tail");
    QByteArray moved = big.mid(60000) + big.left(60000);
    QByteArray random(200000, '\0');
    for (char& byte : random)
        byte = char(QRandomGenerator::global()->bounded(256));
    QTest::newRow("both empty") << QByteArray() << QByteArray();
    QTest::newRow("from empty") << QByteArray() << big;
    QTest::newRow("to empty") << big << QByteArray();
    QTest::newRow("the same") << big << big;
    QTest::newRow("short texts") << QByteArray("{\"a\": 1}") << QByteArray("{\"b\": 2}");
    QTest::newRow("edits in several places") << big << scattered;
    QTest::newRow("and back") << scattered << big;
    QTest::newRow("halves swapped") << big << moved;
    QTest::newRow("nothing in common") << big << random;
    QTest::newRow("repeated bytes") << QByteArray(100000, 'a') << QByteArray(100007, 'a');
}

void TestHistory::deltaRebuildsTheTarget() {
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, target);
    QCOMPARE(applyDelta(base, makeDelta(base, target)), target);
    QCOMPARE(contentIdOf(base) == contentIdOf(target), base == target);
}

// What the history holds of a change grows with the places changed, not
// with the file.
void TestHistory::deltaOfAFewEditsIsSmall() {
    const QByteArray big = bigText(30000); // about 1 MB
    QByteArray edited = big;
    for (int at : {900000, 500000, 1000})
        edited.insert(at, "\"added\", ");
    QVERIFY2(makeDelta(big, edited).heldBytes() < 2000,
             QByteArray::number(qulonglong(makeDelta(big, edited).heldBytes())));
    QVERIFY(makeDelta(edited, big).heldBytes() < 2000);
}

void TestHistory::deltaLetsGoOnlyOfWhatItHasRead_data() {
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("target");
    const QByteArray big = bigText(600000); // about 20 MB
    QByteArray scattered = big;
    for (int at : {15000000, 9000000, 100})
        scattered.insert(at, "\"added\", ");
    QByteArray cut = big;
    cut.remove(10000000, 1000000);
    QTest::newRow("a few edits") << big << scattered;
    QTest::newRow("a long piece put in") << cut << big;
    QTest::newRow("a long piece taken out") << big << cut;
    QTest::newRow("nothing in common") << big << QByteArray(big.size(), 'x');
}

// The target's bytes the delta and the content id say they have done with
// are not read again: here they are overwritten when let go, and the delta
// and the id still are those of the target as it was.
void TestHistory::deltaLetsGoOnlyOfWhatItHasRead() {
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, target);
    std::size_t released = 0;
    QByteArray spoilt = target;
    const auto spoil = [&](std::size_t from, std::size_t to) {
        QVERIFY(from <= to && to <= std::size_t(spoilt.size()));
        std::memset(spoilt.data() + from, 0xff, to - from);
        released += to - from;
    };
    QCOMPARE(applyDelta(base, makeDelta(base, spoilt, spoil)), target);
    QVERIFY2(released > std::size_t(target.size()) / 2, QByteArray::number(qulonglong(released)));
    spoilt = target;
    released = 0;
    QVERIFY(contentIdOf(spoilt, spoil) == contentIdOf(target));
    QVERIFY(released > std::size_t(target.size()) / 2);
}

void TestHistory::undoAndRedoGiveTheBytesBack_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("name");
    QTest::newRow("add a tag") << Change([](TagStore& s) { s.addTags({"new"}); })
                               << "添加标签“new”";
    QTest::newRow("delete a tag") << Change([](TagStore& s) { s.deleteTags({"work"}); })
                                  << "删除标签“work”";
    QTest::newRow("rename a tag") << Change([](TagStore& s) { s.renameTag("work", "job"); })
                                  << "把标签“work”改名为“job”";
    QTest::newRow("merge tags") << Change([](TagStore& s) { s.renameTag("work", "photo"); })
                                << "把标签“work”合并到“photo”";
    QTest::newRow("tag files")
        << Change([](TagStore& s) { s.editTagOfFiles(TagChange::Add, "travel", {"a.txt", "c.txt"}); })
        << "给 2 个文件添加标签“travel”";
    QTest::newRow("untag a file")
        << Change([](TagStore& s) { s.editTagOfFiles(TagChange::Remove, "photo", {"a.txt"}); })
        << "从“a.txt”移除标签“photo”";
    QTest::newRow("folder save") << Change([](TagStore& s) { s.updateDerivedLists(); })
                                 << "保存文件列表";
}

// Each kind of change: undo writes the bytes before it, redo those after,
// each in one write, and the names say what they act on.
void TestHistory::undoAndRedoGiveTheBytesBack() {
    QFETCH(Change, change);
    QFETCH(QString, name);
    TestProgramFolder folder(kData);
    TagStore store(folder.jsonPath());
    QCOMPARE(store.undoState().undo, QString());
    change(store);
    const QByteArray after = folder.readData();
    QVERIFY(after != kData);
    QCOMPARE(store.undoState().undo, name);

    DataWrites writes(folder.path());
    QCOMPARE(store.undo(), name);
    QCOMPARE(folder.readData(), kData);
    QCOMPARE(store.undoState().undo, QString());
    QCOMPARE(store.undoState().redo, name);
    QCOMPARE(store.redo(), name);
    QCOMPARE(folder.readData(), after);
    if (writes.available())
        QCOMPARE(writes.count(), 2);
    QCOMPARE(store.undoState().undo, name);
    QCOMPARE(failureOf([&] { store.redo(); }), StoreError::Kind::NotFound);
    QCOMPARE(folder.readData(), after);
}

// A change made since by the command line, another program or a hand: undo
// and redo would lose it, and leave the file as it is.
void TestHistory::changeMadeSinceRefusesUndoAndRedo() {
    TestProgramFolder folder(kData);
    TagStore store(folder.jsonPath());
    store.addTags({"new"});
    const QByteArray outside = databaseWith({"other"});
    folder.writeData(outside);
    QCOMPARE(failureOf([&] { store.undo(); }), StoreError::Kind::ChangedSince);
    QCOMPARE(folder.readData(), outside);

    // The same bytes put back by hand: the step applies again.
    folder.writeData(databaseWith({"work", "photo", "travel", "new"},
                                  {{"a.txt", {"work", "photo"}}, {"b.txt", {"travel"}}}));
    store.undo();
    QCOMPARE(folder.readData(), kData);
    folder.writeData(outside);
    QCOMPARE(failureOf([&] { store.redo(); }), StoreError::Kind::ChangedSince);
    QCOMPARE(folder.readData(), outside);
}

void TestHistory::aHundredChangesAreUndone() {
    TestProgramFolder folder(kData);
    TagStore store(folder.jsonPath());
    for (int i = 0; i < 120; ++i)
        store.addTags({QString("t%1").arg(i)});
    for (int i = 0; i < 120; ++i)
        store.undo();
    QCOMPARE(folder.readData(), kData);
    for (int i = 0; i < 120; ++i)
        store.redo();
    QCOMPARE(TagStore(folder.jsonPath()).tags().size(), 123);
}

void TestHistory::aNewChangeEndsTheRedo() {
    TestProgramFolder folder(kData);
    TagStore store(folder.jsonPath());
    store.addTags({"one"});
    store.undo();
    store.addTags({"two"});
    QCOMPARE(store.undoState().redo, QString());
    QCOMPARE(failureOf([&] { store.redo(); }), StoreError::Kind::NotFound);
}

// The editor's "取消": its changes go back together, in one write, and come
// back one by one by redo.
void TestHistory::undoChangesPutsSeveralBackInOneWrite() {
    TestProgramFolder folder(kData);
    TagStore store(folder.jsonPath());
    store.addTags({"before"}); // another window's, before the editor opened
    const QByteArray opened = folder.readData();
    const QStringList files{"a.txt", "b.txt", "c.txt"};
    std::vector<std::uint64_t> changes;
    changes.push_back(store.editTagOfFiles(TagChange::Add, "work", files).change);
    changes.push_back(store.editTagOfFiles(TagChange::Remove, "travel", files).change);
    changes.push_back(store.editTagOfFiles(TagChange::Add, "work", files).change); // no change
    QCOMPARE(changes.back(), std::uint64_t(0));
    changes.push_back(store.editTagOfFiles(TagChange::Add, "photo", files).change);
    const QByteArray edited = folder.readData();

    DataWrites writes(folder.path());
    QCOMPARE(store.undoChanges(changes), 3);
    QCOMPARE(folder.readData(), opened);
    if (writes.available())
        QCOMPARE(writes.count(), 1);
    QCOMPARE(store.undoState().undo, QString("添加标签“before”"));
    QCOMPARE(store.undoChanges(changes), 0);
    for (int i = 0; i < 3; ++i)
        store.redo();
    QCOMPARE(folder.readData(), edited);
}

void TestHistory::undoChangesRefusesWhenAnotherChangeCameAfter() {
    TestProgramFolder folder(kData);
    TagStore store(folder.jsonPath());
    const std::uint64_t change =
        store.editTagOfFiles(TagChange::Add, "work", {"b.txt"}).change;
    store.addTags({"later"});
    const QByteArray now = folder.readData();
    QCOMPARE(failureOf([&] { store.undoChanges({change}); }), StoreError::Kind::ChangedSince);
    QCOMPARE(folder.readData(), now);

    // Once the later one is undone, the editor's is the newest again.
    store.undo();
    QCOMPARE(store.undoChanges({change}), 1);
    QCOMPARE(folder.readData(), kData);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
