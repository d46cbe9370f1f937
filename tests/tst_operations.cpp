// The operations that the windows perform on the database, without windows.

#include "jsontext.h"
#include "operations.h"
#include "storeerror.h"

#include <QtTest>
#include <boost/json/parse.hpp>

namespace {
// Boost.JSON throws on malformed text, so a typing error in a test's literal ends that test with
// an exception instead of giving an empty database.
Database parse(const char* text) {
    return boost::json::parse(text);
}
// Tests compare the serialised text rather than the values, so the order of members and list
// entries counts as well as their content.
QByteArray textOf(const Database& db) {
    return QByteArray::fromStdString(serialise(db));
}
} // namespace

// Qt Test runs each slot that has a _data partner once for every row of that partner's table.
// Three slots share their name with the operation they test and hide it inside the class, which is
// why those operations are called with a leading ::.
class TestOperations : public QObject {
    Q_OBJECT

private slots:
    void addTag_data();
    void addTag();
    void setFileTagsKeepsPlaceOrAppends();
    void fileTagsOfUnknownAndEmpty();
    void updateDerivedListsOnlyAppends();
    void updateDerivedListsIsIdempotent();
    void splitFolder_data();
    void splitFolder();
    void filesWithAllTags_data();
    void filesWithAllTags();
    void missingMembersAreReported_data();
    void missingMembersAreReported();
};

// Each row is tried on a mark_all that holds just "a". A refused name must leave that list as it
// was, so those rows expect before.
void TestOperations::addTag_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("markAll");
    const QByteArray before = R"(["a"])";
    QTest::newRow("new") << "b" << int(AddTagResult::Added) << QByteArray(R"(["a", "b"])");
    QTest::newRow("exists") << "a" << int(AddTagResult::Exists) << before;
    QTest::newRow("differs in case")
        << "A" << int(AddTagResult::Added) << QByteArray(R"(["a", "A"])");
    QTest::newRow("space inside") << "a b" << int(AddTagResult::HasSpace) << before;
    QTest::newRow("leading space") << " a" << int(AddTagResult::HasSpace) << before;
    QTest::newRow("space alone") << " " << int(AddTagResult::HasSpace) << before;
    QTest::newRow("empty") << "" << int(AddTagResult::Empty) << before;
    QTest::newRow("full-width space") << QStringLiteral("a\u3000b") << int(AddTagResult::Added)
                                      << QByteArray(R"(["a", "a\u3000b"])");
    QTest::newRow("comma and tab")
        << "x,y\t" << int(AddTagResult::Added) << QByteArray(R"(["a", "x,y\t"])");
}

void TestOperations::addTag() {
    QFETCH(QString, name);
    QFETCH(int, result);
    QFETCH(QByteArray, markAll);
    Database db = parse(
        R"({"mark_all": ["a"], "file_all": ["f"], "mark": {"a": ["f"]}, "file": {"f": ["a"]}})");
    QCOMPARE(int(::addTag(db, name)), result);
    // This check has to precede the at(1) below: QCOMPARE leaves the function on a mismatch, so an
    // added row is known to have a second name by then. For "b" the expected mark becomes {"a":
    // [], "b": []}.
    QCOMPARE(textOf(db.at("mark_all")), markAll);
    // Adding empties every list of mark; nothing else changes.
    const QByteArray mark =
        result == int(AddTagResult::Added)
            ? QByteArray("{\"a\": [], ") + textOf(db.at("mark_all").at(1)) + ": []}"
            : QByteArray(R"({"a": ["f"]})");
    QCOMPARE(textOf(db.at("mark")), mark);
    QCOMPARE(textOf(db.at("file")), QByteArray(R"({"f": ["a"]})"));
    QCOMPARE(textOf(db.at("file_all")), QByteArray(R"(["f"])"));
}

// The new list replaces the old one instead of being merged: x goes from a, b to c alone and stays
// first. An unknown name goes behind y, and its tags keep the order given, b before a.
void TestOperations::setFileTagsKeepsPlaceOrAppends() {
    // The database has no mark, mark_all or file_all, so setFileTags must manage with file alone.
    Database db = parse(R"({"file": {"x": ["a", "b"], "y": []}, "z": 0})");
    setFileTags(db, QStringLiteral("x"), {QStringLiteral("c")});
    setFileTags(db, QStringLiteral("new"), {QStringLiteral("b"), QStringLiteral("a")});
    setFileTags(db, QStringLiteral("y"), {});
    QCOMPARE(textOf(db),
             QByteArray(R"({"file": {"x": ["c"], "y": [], "new": ["b", "a"]}, "z": 0})"));
}

// The optional keeps two cases apart: e is recorded with no tags and gives an empty list, while X
// is not recorded, since names match by case, and gives nullopt.
void TestOperations::fileTagsOfUnknownAndEmpty() {
    const Database db = parse(R"({"file": {"x": ["b", "a"], "e": []}})");
    QCOMPARE(fileTags(db, QStringLiteral("x")), std::optional<QStringList>({"b", "a"}));
    QCOMPARE(fileTags(db, QStringLiteral("e")), std::optional<QStringList>(QStringList()));
    QCOMPARE(fileTags(db, QStringLiteral("X")), std::nullopt);
}

void TestOperations::updateDerivedListsOnlyAppends() {
    // A name no longer in file stays in file_all and in its old tag's list; a
    // tag that is not a key of mark gains nothing; no name is added twice.
    Database db = parse(R"({"mark_all": ["a", "b"], "file_all": ["old", "f1"], )"
                        R"("mark": {"a": ["old"], "b": ["f2"]}, )"
                        R"("file": {"f1": ["a", "ghost", "a"], "f2": ["b", "a"], "f3": []}})");
    updateDerivedLists(db);
    // f1 lists a twice but enters a's list once, and ghost creates no key. f2 is already under b,
    // so it is added only under a. f3 has no tags and reaches file_all alone.
    QCOMPARE(textOf(db),
             QByteArray(R"({"mark_all": ["a", "b"], "file_all": ["old", "f1", "f2", "f3"], )"
                        R"("mark": {"a": ["old", "f1", "f2"], "b": ["f2"]}, )"
                        R"("file": {"f1": ["a", "ghost", "a"], "f2": ["b", "a"], "f3": []}})"));
}

void TestOperations::updateDerivedListsIsIdempotent() {
    Database db =
        parse(R"({"mark_all": ["t"], "file_all": [], "mark": {"t": []}, )"
              R"("file": {"short": ["t"], "a considerably longer file name.txt": ["t"]}})");
    updateDerivedLists(db);
    // The text is a copy, so the second call cannot alter it. Appending without looking for
    // existing names would put both files twice into file_all and into t's list.
    const QByteArray once = textOf(db);
    updateDerivedLists(db);
    QCOMPARE(textOf(db), once);
}

void TestOperations::splitFolder_data() {
    QTest::addColumn<QByteArray>("files");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("tagged");
    QTest::addColumn<QStringList>("untagged");
    // Tagged means having an entry in file, even an empty one such as a.txt. c comes first because
    // file lists it first, although the folder lists it last. x.doc is recorded but not in the
    // folder, so it appears in neither list.
    QTest::newRow("tagged in the order of file")
        << QByteArray(R"({"c": ["t"], "x.doc": ["t"], "a.txt": []})")
        << QStringList{"b.txt", "a.txt", "c"} << QStringList{"c", "a.txt"} << QStringList{"b.txt"};
    QTest::newRow("case differs") << QByteArray(R"({"report.txt": ["t"]})")
                                  << QStringList{"Report.txt"} << QStringList{}
                                  << QStringList{"Report.txt"};
    QTest::newRow("empty folder") << QByteArray(R"({"a": ["t"]})") << QStringList{} << QStringList{}
                                  << QStringList{};
    // The key is given as UTF-8 bytes and the folder entry as a QString, so they match only if the
    // key is converted as UTF-8.
    QTest::newRow("non-ASCII names")
        << QByteArray("{\"\xe6\x8a\xa5\xe5\x91\x8a.docx\": []}")
        << QStringList{QStringLiteral("报告.docx"), "z"} << QStringList{QStringLiteral("报告.docx")}
        << QStringList{"z"};
}

void TestOperations::splitFolder() {
    QFETCH(QByteArray, files);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, tagged);
    QFETCH(QStringList, untagged);
    // The joined text is a temporary that lives until the end of this statement. That is long
    // enough, because the parsed value keeps its own copies of the strings.
    Database db = parse(("{\"file\": " + files + "}").constData());
    const FolderSplit split = ::splitFolder(db, entries);
    QCOMPARE(split.tagged, tagged);
    QCOMPARE(split.untagged, untagged);
}

void TestOperations::filesWithAllTags_data() {
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("results");
    // file: z [B, C, A], only-a [A], e [], y [A, B]
    QTest::newRow("all of A and B, in stored order")
        << QStringList{"A", "B"} << QStringList{"z", "y"};
    QTest::newRow("order of chosen tags does not matter")
        << QStringList{"B", "A"} << QStringList{"z", "y"};
    QTest::newRow("one tag") << QStringList{"A"} << QStringList{"z", "only-a", "y"};
    // With nothing to require, even the untagged e matches.
    QTest::newRow("no tag chosen: every file")
        << QStringList{} << QStringList{"z", "only-a", "e", "y"};
    // One unknown tag empties the result; it is not skipped in favour of A.
    QTest::newRow("a tag no file has") << QStringList{"A", "gone"} << QStringList{};
    QTest::newRow("case matters") << QStringList{"a"} << QStringList{};
}

void TestOperations::filesWithAllTags() {
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, results);
    const Database db =
        parse(R"({"file": {"z": ["B", "C", "A"], "only-a": ["A"], "e": [], "y": ["A", "B"]}})");
    QCOMPARE(::filesWithAllTags(db, chosen), results);
}

void TestOperations::missingMembersAreReported_data() {
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<QString>("member");
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "JSON 对象";
    QTest::newRow("no mark_all") << QByteArray(R"({"file": {}})") << "mark_all";
    // mark_all is a valid empty list here, which leaves file_all as the member to be reported.
    QTest::newRow("file_all not a list")
        << QByteArray(R"({"mark_all": [], "file_all": {}})") << "file_all";
    QTest::newRow("a tag that is not text") << QByteArray(R"({"mark_all": [1]})") << "mark_all";
}

void TestOperations::missingMembersAreReported() {
    QFETCH(QByteArray, database);
    QFETCH(QString, member);
    const Database db = parse(database.constData());
    try {
        // The order matters: the rows that expect mark_all to be named have no file_all either, so
        // reading the file names first could report the wrong member.
        tagNames(db);
        recordedFileNames(db);
        // Reached only if neither call throws. An exception of another type is not caught here and
        // does not count as a proper report.
        QFAIL("the damaged database was accepted");
    } catch (const StoreError& error) {
        QCOMPARE(error.kind(), StoreError::Kind::BadShape);
        QVERIFY2(error.message().contains(member), qPrintable(error.message()));
    }
}

// No widgets are used, so a core application without a display is enough. The .moc include below
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"
