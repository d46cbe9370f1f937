// The operations that the windows perform on the database, without windows.

#include "datacheck.h"
#include "jsondata.h"
#include "jsontext.h"
#include "folderlisting.h"
#include "memberreader.h"
#include "operations.h"
#include "storeerror.h"
#include "tagstore.h"
#include "testdata.h"

#include <QtTest>
#include <boost/json/parse.hpp>

namespace {
// Text that is no JSON makes the library throw its own exception, not a StoreError, so the rows
// with broken text reach the code through a data file instead of through here.
Database parse(const char* text) {
    return boost::json::parse(text);
}

// n0, n1, ... : entries enough for the index to grow.
QStringList manyNames(int count) {
    // A count of 3 gives n0, n1, n2. The names stand in the order of their numbers, which the row
    // using them relies on for the order of its untagged entries.
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("n%1").arg(i));
    return names;
}
QByteArray textOf(const Database& db) {
    return QByteArray::fromStdString(serialise(db));
}
} // namespace

// QtTest calls a slot once for each row that the slot of the same name ending in _data has added;
// the other slots run once. Several slots bear the name of the free function they test and hide it
// inside the class, so those calls need the leading :: to reach the function.
class TestOperations : public QObject {
    Q_OBJECT

private slots:
    void addTag_data();
    void addTag();
    void addTagsIsAllOrNothing();
    void bulkTagging_data();
    void bulkTagging();
    void bulkTaggingOfAFileWithoutAList();
    void checkDatabase_data();
    void checkDatabase();
    void setFileTagsKeepsPlaceOrAppends();
    void fileTagsOfUnknownAndEmpty();
    void updateDerivedListsOnlyAppends();
    void updateDerivedListsIsIdempotent();
    void updateDerivedListsInAnyOrder_data();
    void updateDerivedListsInAnyOrder();
    void updateDerivedListsOnOddShapes_data();
    void updateDerivedListsOnOddShapes();
    void splitFolder_data();
    void splitFolder();
    void splitFolderFailures_data();
    void splitFolderFailures();
    void listFolderCountsThenSplits();
    void invisibleCharactersAtTheEnds_data();
    void invisibleCharactersAtTheEnds();
    void filesWithAllTags_data();
    void filesWithAllTags();
    void filesWithAllTagsOfFile_data();
    void filesWithAllTagsOfFile();
    void missingMembersAreReported_data();
    void missingMembersAreReported();
    void renameTag_data();
    void renameTag();
    void renameLeavesTheNewNameOnce_data();
    void renameLeavesTheNewNameOnce();
};

// After a save in the folder window: work on a and b, photo on b, travel on c.
const char* const kTagged =
    R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b", "c"], )"
    R"("mark": {"work": ["a", "b"], "photo": ["b"], "travel": ["c"]}, )"
    R"("file": {"a": ["work"], "b": ["photo", "work"], "c": ["travel"]}, "x": 1})";

// Each row renames in a fresh copy of kTagged, so the rows don't depend on each other. The
// expected text is the whole database, which also shows that the member x and the lists without
// the old name stay as they were.
void TestOperations::renameTag_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("expected"); // empty: unchanged
    // The new name takes the old one's place in mark_all, among the keys of mark and in the lists
    // of files: b goes from photo, work to photo and the new name, not the other way round.
    QTest::newRow("rename keeps every place")
        << "work" << QStringLiteral("工作") << int(RenameTagResult::Renamed)
        << QByteArray(R"({"mark_all": ["\u5de5\u4f5c", "photo", "travel"], )"
                      R"("file_all": ["a", "b", "c"], )"
                      R"("mark": {"\u5de5\u4f5c": ["a", "b"], "photo": ["b"], "travel": ["c"]}, )"
                      R"("file": {"a": ["\u5de5\u4f5c"], "b": ["photo", "\u5de5\u4f5c"], )"
                      R"("c": ["travel"]}, "x": 1})");
    // The key work goes from mark and its files join those of photo: b is there already, so just a
    // is appended, giving b, a. File b held both tags and keeps photo once; file a held work alone
    // and now holds photo in its place.
    QTest::newRow("merge into an existing tag")
        << "work"
        << "photo" << int(RenameTagResult::Merged)
        << QByteArray(R"({"mark_all": ["photo", "travel"], "file_all": ["a", "b", "c"], )"
                      R"("mark": {"photo": ["b", "a"], "travel": ["c"]}, )"
                      R"("file": {"a": ["photo"], "b": ["photo"], "c": ["travel"]}, "x": 1})");
    // Here the old tag stands after the new one. The list of work is a, b and gains c at its end,
    // and the place of work in mark_all and mark doesn't move. File c swaps travel for work.
    QTest::newRow("merge keeps the new tag's place")
        << "travel"
        << "work" << int(RenameTagResult::Merged)
        << QByteArray(R"({"mark_all": ["work", "photo"], "file_all": ["a", "b", "c"], )"
                      R"("mark": {"work": ["a", "b", "c"], "photo": ["b"]}, )"
                      R"("file": {"a": ["work"], "b": ["photo", "work"], "c": ["work"]}, "x": 1})");
    // The empty expected text stands for kTagged unchanged; this and the three rows after it give
    // a result other than Renamed or Merged and must leave every byte alone.
    QTest::newRow("same name") << "work"
                               << "work" << int(RenameTagResult::Unchanged) << QByteArray();
    QTest::newRow("unknown old name") << "nope"
                                      << "new" << int(RenameTagResult::Unknown) << QByteArray();
    QTest::newRow("empty new name") << "work"
                                    << "" << int(RenameTagResult::Empty) << QByteArray();
    QTest::newRow("spaced new name") << "work"
                                     << "a b" << int(RenameTagResult::HasSpace) << QByteArray();
}

void TestOperations::renameTag() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, result);
    QFETCH(QByteArray, expected);
    Database db = parse(kTagged);
    QCOMPARE(int(::renameTag(db, from, to)), result);
    // An empty expected text can't be mistaken for a real one, since even an empty database is
    // written with its braces.
    QCOMPARE(textOf(db), expected.isEmpty() ? QByteArray(kTagged) : expected);
}

// The rows follow one rule for the list of file k when a becomes b. If b is in the list, its first
// b stays where it is and the other b's and all a's go; if not, the first a turns into b and later
// a's go. A list with neither name keeps even its repeats.
void TestOperations::renameLeavesTheNewNameOnce_data() {
    QTest::addColumn<bool>("merge"); // b is a tag already
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("expected");
    const auto row = [](const char* name, bool merge, const char* list, const char* expected) {
        QTest::newRow(name) << merge << QByteArray(list) << QByteArray(expected);
    };
    // The first b stays; the a and the second b go.
    row("hand-made repeats of the new name", true, R"(["b", "a", "b"])", R"(["b"])");
    // The a is dropped, not turned into b, because b already stands at the end: x, a, y, b gives
    // x, y, b.
    row("the new name after the old one", true, R"(["x", "a", "y", "b"])", R"(["x", "y", "b"])");
    row("the old name twice", true, R"(["a", "a"])", R"(["b"])");
    // The b that stays is the first one in the list, after x; the leading a does not pull it to
    // the front.
    row("the old name first, the new one twice", true, R"(["a", "x", "b", "b"])", R"(["x", "b"])");
    // Repeats of the new name go even where the old name is absent, so a rename also changes lists
    // that never held a.
    row("the new name twice without the old", true, R"(["b", "x", "b"])", R"(["b", "x"])");
    row("neither name", true, R"(["x", "x"])", R"(["x", "x"])");
    // A list that holds more than texts is refused, as by every change.
    row("other elements: refused", true, R"(["a", 1, "b", null, "a"])", "");
    // The list may hold b although b is not a defined tag. The result is then Renamed, not Merged,
    // but the list is joined by the same rule: the b after x stays and both a's go.
    row("rename onto a name that is no tag", false, R"(["a", "x", "b", "a"])", R"(["x", "b"])");
    row("rename, the old name twice", false, R"(["y", "a", "a"])", R"(["y", "b"])");
}

// After a rename, a file's list holds the new name once, as operations.h
// tells where.
void TestOperations::renameLeavesTheNewNameOnce() {
    QFETCH(bool, merge);
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, expected);
    // With merge, b is in mark_all and is a key of mark, which is what makes the rename a merge;
    // without it, only a is defined. The lists in mark are empty, so the outcome hangs on the list
    // of k alone.
    const QByteArray tags = merge ? R"(["a", "b"])" : R"(["a"])";
    const QByteArray marks = merge ? R"({"a": [], "b": []})" : R"({"a": []})";
    // The joined text is a temporary that lives until the end of the statement, so the pointer
    // from constData holds while parse reads it. The file named other has neither name and must
    // come out untouched.
    Database db = parse(("{\"mark_all\": " + tags + ", \"file_all\": [], \"mark\": " + marks +
                         ", \"file\": {\"k\": " + list + ", \"other\": [\"x\"]}}")
                            .constData());
    // An empty text means that the rename must be refused. It can't clash with a list that ends up
    // empty, which would be written as [].
    if (expected.isEmpty()) {
        QVERIFY_EXCEPTION_THROWN(::renameTag(db, QStringLiteral("a"), QStringLiteral("b")),
                                 StoreError);
        return;
    }
    QCOMPARE(::renameTag(db, QStringLiteral("a"), QStringLiteral("b")),
             merge ? RenameTagResult::Merged : RenameTagResult::Renamed);
    QCOMPARE(textOf(db.at("file")), "{\"k\": " + expected + ", \"other\": [\"x\"]}");
}

// Of the characters tried here, only the plain space makes a name HasSpace: the full-width space,
// the comma and the tab are accepted. A lone space counts as HasSpace and not as Empty. The column
// markAll holds the list after the call, unchanged for a refused name.
void TestOperations::addTag_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("markAll");
    const QByteArray before = R"(["a"])";
    QTest::newRow("new") << "b" << int(AddTagResult::Added) << QByteArray(R"(["a", "b"])");
    QTest::newRow("exists") << "a" << int(AddTagResult::Exists) << before;
    // Names compare exactly, so A is a new tag beside a and goes to the end.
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
    // The database starts with f in the list of a, so that the emptying of that list on success,
    // and its survival on refusal, can be seen below.
    QCOMPARE(int(::addTag(db, name)), result);
    QCOMPARE(textOf(db.at("mark_all")), markAll);
    // Adding empties every list of mark; nothing else changes.
    const QByteArray mark =
        result == int(AddTagResult::Added)
            ? QByteArray("{\"a\": [], ") + textOf(db.at("mark_all").at(1)) + ": []}"
            : QByteArray(R"({"a": ["f"]})");
    // The new key is taken from mark_all as written, quotes and escapes included, so the row with
    // the tab needs no second spelling. For b the expected text is {"a": [], "b": []}; for a
    // refused name the list of a still holds f.
    QCOMPARE(textOf(db.at("mark")), mark);
    QCOMPARE(textOf(db.at("file")), QByteArray(R"({"f": ["a"]})"));
    QCOMPARE(textOf(db.at("file_all")), QByteArray(R"(["f"])"));
}

// Both calls work on the same database: the first is refused and must leave nothing behind, or the
// second would find b there already and answer Exists for it.
void TestOperations::addTagsIsAllOrNothing() {
    const QByteArray before =
        R"({"mark_all": ["a"], "file_all": ["f"], "mark": {"a": ["f"]}, "file": {"f": ["a"]}})";
    using R = AddTagResult;
    Database db = parse(before.constData());
    // A name given twice exists the second time; one refusal stops them all.
    QCOMPARE(addTags(db, {"b", "c b", "b", "a", ""}),
             (std::vector<R>{R::Added, R::HasSpace, R::Exists, R::Exists, R::Empty}));
    // Added in the first answer tells only that the name by itself would do. The first b got it,
    // yet b is not stored, because other names of the same call were refused.
    QCOMPARE(textOf(db), before);
    // The tags go in as given, c before b, not sorted. This addition also empties the list of a in
    // mark, while file f keeps its tag a.
    QCOMPARE(addTags(db, {"c", "b"}), (std::vector<R>{R::Added, R::Added}));
    QCOMPARE(textOf(db),
             QByteArray(R"({"mark_all": ["a", "c", "b"], "file_all": ["f"], )"
                        R"("mark": {"a": [], "c": [], "b": []}, "file": {"f": ["a"]}})"));
}

// The column changed counts the files whose list really changed, not the names passed in. In the
// first row five names are given, but x has t already, so 4 is expected and the list of x keeps
// its order.
void TestOperations::bulkTagging_data() {
    QTest::addColumn<bool>("add");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QByteArray>("file");
    // file: x [a, t, b], y [b], e [], twice [t, c, t]
    QTest::newRow("tag appends, keeps the rest, adds new files last in the order given")
        << true << QStringList{"new2", "y", "x", "e", "new1"} << 4
        << QByteArray(R"({"x": ["a", "t", "b"], "y": ["b", "t"], "e": ["t"], )"
                      R"("twice": ["t", "c", "t"], "new2": ["t"], "new1": ["t"]})");
    // The first n makes a new file and the first y appends t; the second n and y find the tag
    // there, so the count is 2 and not 4.
    QTest::newRow("tag: a file named twice gets the tag once")
        << true << QStringList{"n", "y", "n", "y"} << 2
        << QByteArray(R"({"x": ["a", "t", "b"], "y": ["b", "t"], "e": [], )"
                      R"("twice": ["t", "c", "t"], "n": ["t"]})");
    // From x goes its one t, from twice both of them. The file y never had t, ghost is not created
    // by an untag, and the second x has nothing left to lose, so 2 files count as changed.
    QTest::newRow("untag keeps the order of the rest, leaves an empty list, skips unknown files")
        << false << QStringList{"x", "y", "ghost", "twice", "x"} << 2
        << QByteArray(R"({"x": ["a", "b"], "y": ["b"], "e": [], "twice": ["c"]})");
    // The file e has an empty list and doesn't count. For twice both t's go in one step, which
    // counts as a single changed file.
    QTest::newRow("untag of a last tag") << false << QStringList{"e", "twice"} << 1
                                         << QByteArray(R"({"x": ["a", "t", "b"], "y": ["b"], )"
                                                       R"("e": [], "twice": ["c"]})");
    // Neither a capital nor a trailing space is evened out: X and "x " become new files beside x,
    // which stays as it was.
    QTest::newRow("names compare exactly")
        << true << QStringList{"X", "x "} << 2
        << QByteArray(R"({"x": ["a", "t", "b"], "y": ["b"], "e": [], )"
                      R"("twice": ["t", "c", "t"], "X": ["t"], "x ": ["t"]})");
}

void TestOperations::bulkTagging() {
    QFETCH(bool, add);
    QFETCH(QStringList, files);
    QFETCH(int, changed);
    QFETCH(QByteArray, file);
    Database db = parse(R"({"mark_all": ["t"], "file_all": ["x"], "mark": {"t": ["x"]}, )"
                        R"("file": {"x": ["a", "t", "b"], "y": ["b"], "e": [], )"
                        R"("twice": ["t", "c", "t"]}})");
    const QString tag = QStringLiteral("t");
    // Both functions return the number of changed files, so one table and one comparison serve for
    // adding and removing.
    QCOMPARE(add ? addTagToFiles(db, tag, files) : removeTagFromFiles(db, tag, files), changed);
    QCOMPARE(textOf(db.at("file")), file);
    // Only file changes.
    QCOMPARE(textOf(db.at("mark")), QByteArray(R"({"t": ["x"]})"));
    // The lists derived from file stay behind after a bulk change: y may now have t without being
    // in mark or file_all. Bringing them up to date is the work of updateDerivedLists.
    QCOMPARE(textOf(db.at("file_all")), QByteArray(R"(["x"])"));
}

// The database holds nothing but file, so these two functions must do without mark_all, mark and
// file_all. Adding and removing must refuse the value 5 in the same way.
void TestOperations::bulkTaggingOfAFileWithoutAList() {
    for (const bool add : {true, false}) {
        Database db = parse(R"({"file": {"ok": [], "odd": 5}})");
        const QByteArray before = textOf(db);
        try {
            add ? addTagToFiles(db, "t", {"odd"}) : removeTagFromFiles(db, "t", {"odd"});
            // QFAIL notes the failure and leaves the slot; the handler below is for the StoreError
            // thrown by a refusal.
            QFAIL("a file whose tags are not a list was changed");
        } catch (const StoreError& error) {
            QCOMPARE(error.kind(), StoreError::Kind::BadShape);
            // The message must name the file, since the kind alone would not tell the user which
            // entry is damaged.
            QVERIFY2(error.message().contains("odd"), qPrintable(error.message()));
        }
        // This is reached after the refusal was caught and shows that nothing had been written
        // into the database before it was thrown.
        QCOMPARE(textOf(db), before);
    }
}

// Each finding is written as its code, an @ and the place. Indexes count from 0, and a key in a
// place is written as a JSON text, so a quote inside it is escaped. The order of the findings is
// part of what is checked.
void TestOperations::checkDatabase_data() {
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<QStringList>("found"); // code@where, in order

    // No finding is expected although gone is in file but not in file_all, and although there is a
    // member x that the program doesn't know: neither counts as damage.
    QTest::newRow("the example after a save")
        << QByteArray(R"({"mark_all": ["work", "photo"], "file_all": ["r", "b"], )"
                      R"("mark": {"work": ["r", "b"], "photo": ["b"]}, )"
                      R"("file": {"r": ["work"], "b": ["photo", "work"], "gone": []}, "x": 1})")
        << QStringList{};
    // The place is empty because the root itself is wrong, and the check ends there: the four
    // members are not reported as missing as well.
    QTest::newRow("not an object") << QByteArray("[]") << QStringList{"not-object@"};
    // Findings come in the order mark_all, file_all, mark, whatever the order in the text. The
    // empty object is right for file and wrong for file_all.
    QTest::newRow("missing and mistyped members")
        << QByteArray(R"({"file_all": {}, "mark": [], "file": {}})")
        << QStringList{"missing-member@mark_all", "wrong-type@file_all", "wrong-type@mark"};
    // The second a stands at index 4 and is the one reported, not the first. The lone space counts
    // as spaced, not as empty. Odd names, the repeat and the number in mark_all cause no further
    // finding against mark, which has a key for each different text.
    QTest::newRow("tag names")
        << QByteArray(R"({"mark_all": ["a", "b c", "", 7, "a", " "], "file_all": [], )"
                      R"("mark": {"a": [], "b c": [], "": [], " ": []}, "file": {}})")
        << QStringList{"spaced-tag@mark_all[1]", "empty-tag@mark_all[2]", "wrong-type@mark_all[3]",
                       "duplicate-tag@mark_all[4]", "spaced-tag@mark_all[5]"};
    // Tag b has no key in mark and the key z is no tag. With the sets of names differing, the
    // order is not reported too. The missing tag is placed at mark as a whole, the extra one at
    // its own key.
    QTest::newRow("mark out of step")
        << QByteArray(R"({"mark_all": ["a", "b", "c"], "file_all": [], )"
                      R"("mark": {"a": [], "z": [], "c": []}, "file": {}})")
        << QStringList{"mark-missing-tag@mark", R"(mark-extra-tag@mark["z"])"};
    // The repeat of a is left out when the orders are compared: mark_all then reads a, b while
    // mark reads b, a, which is the second finding.
    QTest::newRow("mark in another order")
        << QByteArray(
               R"({"mark_all": ["a", "b", "a"], "file_all": [], "mark": {"b": [], "a": []}, )"
               R"("file": {}})")
        << QStringList{"duplicate-tag@mark_all[2]", "mark-order@mark"};
    // A repeat is looked for within one list: g stands in file_all and in the list of a without
    // harm, but twice inside that list is reported, at index 1. That f and g are missing from file
    // is no finding.
    QTest::newRow("repeated file names")
        << QByteArray(R"({"mark_all": ["a"], "file_all": ["f", "g", "f", 1], )"
                      R"("mark": {"a": ["g", "g"]}, "file": {}})")
        << QStringList{"duplicate-file@file_all[2]", "wrong-type@file_all[3]",
                       R"(duplicate-file@mark["a"][1])"};
    // In the second file x is no defined tag, the second a is a repeat and null is no text,
    // reported by index. The first file shows that tags may stand in another order than in
    // mark_all.
    QTest::newRow("a file's tags")
        << QByteArray(R"({"mark_all": ["a", "b"], "file_all": [], "mark": {"a": [], "b": []}, )"
                      R"("file": {"ok": ["b", "a"], "f\"1": ["a", "x", "a", null], "g": {}}})")
        << QStringList{R"(undefined-tag@file["f\"1"][1])", R"(repeated-tag@file["f\"1"][2])",
                       R"(wrong-type@file["f\"1"][3])", R"(wrong-type@file["g"])"};
}

void TestOperations::checkDatabase() {
    QFETCH(QByteArray, database);
    QFETCH(QStringList, found);
    QStringList problems;
    // The parsed database is a temporary of the range expression, so the loop reads nothing but
    // the returned problems.
    for (const DataProblem& problem : ::checkDatabase(parse(database.constData()))) {
        problems.append(problem.code + '@' + problem.where);
        // The wording of the two languages is left free; a problem must only have some text in
        // both.
        QVERIFY(!problem.chinese.isEmpty() && !problem.english.isEmpty());
    }
    QCOMPARE(problems, found);
}

// The tags c, a and b are defined nowhere in this database, so this function stores what it is
// given without checking it. An existing file is overwritten where it stands, a new one goes last,
// and an empty list leaves the file in place with no tags.
void TestOperations::setFileTagsKeepsPlaceOrAppends() {
    Database db = parse(R"({"file": {"x": ["a", "b"], "y": []}, "z": 0})");
    setFileTags(db, QStringLiteral("x"), {QStringLiteral("c")});
    setFileTags(db, QStringLiteral("new"), {QStringLiteral("b"), QStringLiteral("a")});
    setFileTags(db, QStringLiteral("y"), {});
    QCOMPARE(textOf(db),
             QByteArray(R"({"file": {"x": ["c"], "y": [], "new": ["b", "a"]}, "z": 0})"));
}

// An empty list and no value are different answers: e is recorded without tags, while X is not
// recorded at all, since the case of names counts.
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
    // In the order of file: f1 goes into the list of a once although it names a twice, ghost gets
    // no key in mark, f2 goes into a but is in b already, and f3 has no tags and so goes into
    // file_all alone.
    updateDerivedLists(db);
    QCOMPARE(textOf(db),
             QByteArray(R"({"mark_all": ["a", "b"], "file_all": ["old", "f1", "f2", "f3"], )"
                        R"("mark": {"a": ["old", "f1", "f2"], "b": ["f2"]}, )"
                        R"("file": {"f1": ["a", "ghost", "a"], "f2": ["b", "a"], "f3": []}})"));
}

// The second run has to recognise what the first appended. After the first, both file_all and the
// list of t hold both names, so there is nothing left to gain.
void TestOperations::updateDerivedListsIsIdempotent() {
    Database db =
        parse(R"({"mark_all": ["t"], "file_all": [], "mark": {"t": []}, )"
              R"("file": {"short": ["t"], "a considerably longer file name.txt": ["t"]}})");
    updateDerivedLists(db);
    const QByteArray once = textOf(db);
    updateDerivedLists(db);
    QCOMPARE(textOf(db), once);
}

// Names stand in the lists in any order, among names that are no file and
// values that are no text: each list still gains exactly what it lacks.
void TestOperations::updateDerivedListsInAnyOrder_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // The list file_all lacks y, the list of a lacks y and the list of b lacks z. Those names are
    // appended, and the lists are not rearranged into the order x, y, z. The numbers among the
    // names stay and match no file.
    QTest::newRow("lists against the order of file")
        << QByteArray(R"({"file_all": ["z", 7, "x"], )"
                      R"("mark": {"a": ["z", "x"], "b": ["y", "gone", 3, "x"]}, )"
                      R"("file": {"x": ["a", "b"], "y": ["a", "b"], "z": ["a", "b"]}})")
        << QByteArray(R"({"file_all": ["z", 7, "x", "y"], )"
                      R"("mark": {"a": ["z", "x", "y"], "b": ["y", "gone", 3, "x", "z"]}, )"
                      R"("file": {"x": ["a", "b"], "y": ["a", "b"], "z": ["a", "b"]}})");
    // The list of a goes back to y after x. That must neither hide x or y, which would add them
    // again, nor remove the repeat; only z is missing.
    QTest::newRow("a name again after a later one")
        << QByteArray(R"({"file_all": ["x", "y", "z"], "mark": {"a": ["y", "x", "y"]}, )"
                      R"("file": {"x": ["a"], "y": ["a"], "z": ["a"]}})")
        << QByteArray(R"({"file_all": ["x", "y", "z"], "mark": {"a": ["y", "x", "y", "z"]}, )"
                      R"("file": {"x": ["a"], "y": ["a"], "z": ["a"]}})");
    // The lists follow the order of file as far as they go. In a, x is missing between w and y and
    // still goes to the end, because a gain is never put in the middle.
    QTest::newRow("every name where it would stand")
        << QByteArray(R"({"file_all": ["w", "x", "y"], "mark": {"a": ["w", "y"], "b": ["x"]}, )"
                      R"("file": {"w": ["a"], "x": ["b", "a"], "y": ["a"], "z": ["b"]}})")
        << QByteArray(R"({"file_all": ["w", "x", "y", "z"], )"
                      R"("mark": {"a": ["w", "y", "x"], "b": ["x", "z"]}, )"
                      R"("file": {"w": ["a"], "x": ["b", "a"], "y": ["a"], "z": ["b"]}})");
}

void TestOperations::updateDerivedListsInAnyOrder() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // The save is of a whole database, tags included.
    const QByteArray tags = R"({"mark_all": [], )";
    // The part of the text before the first member is its opening brace; mid(1) drops it, since
    // the tags text brings its own brace and the comma.
    Database db = parse((tags + before.mid(1)).constData());
    updateDerivedLists(db);
    QCOMPARE(textOf(db), tags + after.mid(1));
}

// The lists file_all and mark_all start empty, so the column fileAll shows every name in file in
// order. The last three rows have an empty after and must be refused.
void TestOperations::updateDerivedListsOnOddShapes_data() {
    QTest::addColumn<QByteArray>("before");  // mark and file
    QTest::addColumn<QByteArray>("fileAll"); // file_all after
    QTest::addColumn<QByteArray>("after");   // mark and file after; empty: refused
    // The name gone and the second f stay in the list of a, and g is appended after them; gone
    // does not get into file_all, which gains from file and not from mark.
    QTest::newRow("names in mark that are no file, and repeats, stay")
        << QByteArray(R"("mark": {"a": ["gone", "f", "f"]}, "file": {"f": ["a"], "g": ["a"]})")
        << QByteArray(R"(["f", "g"])")
        << QByteArray(
               R"("mark": {"a": ["gone", "f", "f", "g"]}, "file": {"f": ["a"], "g": ["a"]})");
    // File y comes before x in file, so the list of a becomes y, x: neither the alphabet nor the
    // order of the tags of y plays a part.
    QTest::newRow("each list gains in the order of file")
        << QByteArray(R"("mark": {"a": [], "b": []}, "file": {"y": ["b", "a"], "x": ["a"]})")
        << QByteArray(R"(["y", "x"])")
        << QByteArray(
               R"("mark": {"a": ["y", "x"], "b": ["y"]}, "file": {"y": ["b", "a"], "x": ["a"]})");
    // A key of mark with a number for its value does no harm as long as no file has that tag. The
    // row with the same value and a file tagged z is refused.
    QTest::newRow("a tag that is no list, unused")
        << QByteArray(R"("mark": {"a": [], "z": 5}, "file": {"f": ["a"]})")
        << QByteArray(R"(["f"])")
        << QByteArray(R"("mark": {"a": ["f"], "z": 5}, "file": {"f": ["a"]})");
    QTest::newRow("a file whose tags are no list")
        << QByteArray(R"("mark": {"a": []}, "file": {"f": "a"})") << QByteArray() << QByteArray();
    QTest::newRow("a used tag that is no list")
        << QByteArray(R"("mark": {"z": 5}, "file": {"f": ["z"]})") << QByteArray() << QByteArray();
    QTest::newRow("a tag that is no text")
        << QByteArray(R"("mark": {"a": []}, "file": {"f": [1]})") << QByteArray() << QByteArray();
}

// Whatever the shape, the save only appends, or refuses before it changes
// anything.
void TestOperations::updateDerivedListsOnOddShapes() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, fileAll);
    QFETCH(QByteArray, after);
    const QByteArray text = R"({"mark_all": [], "file_all": [], )" + before + "}";
    Database db = parse(text);
    // Either way of leaving the call is checked against the row: coming back needs a text in
    // after, and a StoreError needs after to be empty.
    try {
        updateDerivedLists(db);
        QVERIFY2(!after.isEmpty(), "an odd shape was not refused");
        QCOMPARE(textOf(db), R"({"mark_all": [], "file_all": )" + fileAll + ", " + after + "}");
    } catch (const StoreError& error) {
        QVERIFY2(after.isEmpty(), qPrintable(error.message()));
        QCOMPARE(error.kind(), StoreError::Kind::BadShape);
        // The refused rows have a file f that file_all lacks. It must still be missing here, so
        // the shapes have to be checked before the first name is appended.
        QCOMPARE(textOf(db), text);
    }
}

// An entry counts as tagged when it is a key of file, even with an empty list of tags. Tagged
// entries come in the order of file, untagged ones in the order of the folder.
void TestOperations::splitFolder_data() {
    QTest::addColumn<QByteArray>("files");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("tagged");
    QTest::addColumn<QStringList>("untagged");
    // The folder lists a.txt before c, but file has c first, and so has the result. The file x.doc
    // is recorded but not in the folder and is left out; a.txt has no tags and is still on the
    // tagged side.
    QTest::newRow("tagged in the order of file")
        << QByteArray(R"({"c": ["t"], "x.doc": ["t"], "a.txt": []})")
        << QStringList{"b.txt", "a.txt", "c"} << QStringList{"c", "a.txt"} << QStringList{"b.txt"};
    QTest::newRow("case differs") << QByteArray(R"({"report.txt": ["t"]})")
                                  << QStringList{"Report.txt"} << QStringList{}
                                  << QStringList{"Report.txt"};
    QTest::newRow("empty folder") << QByteArray(R"({"a": ["t"]})") << QStringList{} << QStringList{}
                                  << QStringList{};
    // Here the name stands in the text as plain UTF-8 bytes; the next row has names as escapes,
    // which must be decoded before they can match an entry.
    QTest::newRow("non-ASCII names")
        << QByteArray("{\"\xe6\x8a\xa5\xe5\x91\x8a.docx\": []}")
        << QStringList{QStringLiteral("报告.docx"), "z"} << QStringList{QStringLiteral("报告.docx")}
        << QStringList{"z"};
    QTest::newRow("escaped names, two and four bytes, beyond U+FFFF")
        << QByteArray(R"({"\u00e9t\u00e9": [], "\ud83d\ude00.png": ["t"], "\u0080": []})")
        << QStringList{QStringLiteral("\U0001F600.png"), QStringLiteral("été"), "x",
                       QStringLiteral("\u0080")}
        << QStringList{QStringLiteral("été"), QStringLiteral("\U0001F600.png"),
                       QStringLiteral("\u0080")}
        << QStringList{"x"};
    // The place of the first b decides the order, so b comes before a although b is repeated after
    // it.
    QTest::newRow("a key repeated in the text counts at its first place")
        << QByteArray(R"({"b": [], "a": [], "b": ["t"]})") << QStringList{"a", "b"}
        << QStringList{"b", "a"} << QStringList{};
    // The two sides treat a repeated entry differently: the tagged side follows the keys of file
    // and gives a once, the untagged side follows the entries and gives c twice.
    QTest::newRow("an entry given twice")
        << QByteArray(R"({"a": []})") << QStringList{"a", "c", "a", "c"} << QStringList{"a"}
        << QStringList{"c", "c"};
    // The expected list is the 300 names less the two that are recorded. The tagged side has n77
    // before n5, as file has them, and m is no entry of the folder.
    QStringList untaggedOfMany = manyNames(300);
    untaggedOfMany.removeOne("n77");
    untaggedOfMany.removeOne("n5");
    QTest::newRow("many entries, few tagged")
        << QByteArray(R"({"n77": [], "n5": [], "m": []})") << manyNames(300)
        << QStringList{"n77", "n5"} << untaggedOfMany;
}

void TestOperations::splitFolder() {
    QFETCH(QByteArray, files);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, tagged);
    QFETCH(QStringList, untagged);
    // The member file is put behind another one, so that reading straight from the data file has
    // to pass over mark_all first.
    const QByteArray text = "{\"mark_all\": [], \"file\": " + files + "}";
    const FolderSplit split = ::splitFolder(parse(text.constData()), NameList::of(entries));
    QCOMPARE(split.names(split.tagged), tagged);
    QCOMPARE(split.names(split.untagged), untagged);
    // Straight from the file, which holds the text as written.
    const TestProgramFolder folder(text);
    // The same expected lists serve for both ways, so a difference between the parsed database and
    // the data file read directly shows up in the row where it arises.
    const FolderSplit fromFile = ::splitFolderFromFile(folder.jsonPath(), NameList::of(entries));
    QCOMPARE(fromFile.names(fromFile.tagged), tagged);
    QCOMPARE(fromFile.names(fromFile.untagged), untagged);
}

// Without a `file` object, or with a text that fails, both ways refuse alike.
void TestOperations::splitFolderFailures_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("no file") << QByteArray(R"({"mark_all": []})");
    QTest::newRow("file not an object") << QByteArray(R"({"file": ["a"]})");
    // The first file is usable, but the last one counts, and it is a number. Reading straight
    // through may not settle on the first.
    QTest::newRow("the last file not an object") << QByteArray(R"({"file": {"a": []}, "file": 3})");
    // An object with a file member does stand in the text, but inside a list; only a member of the
    // root counts.
    QTest::newRow("not an object") << QByteArray(R"([{"file": {}}])");
    QTest::newRow("not JSON") << QByteArray(R"({"file": {"a": [})");
}

void TestOperations::splitFolderFailures() {
    QFETCH(QByteArray, text);
    // The full read goes first and its message becomes the expected one, so the test needs no
    // wording of its own and both ways must tell the user the same.
    const TestProgramFolder folder(text);
    QString expected;
    try {
        ::splitFolder(JsonData::read_file(folder.jsonPath()), NameList::of({"a"}));
        QFAIL("split a database without a file object");
    } catch (const StoreError& error) {
        expected = error.message();
    }
    try {
        ::splitFolderFromFile(folder.jsonPath(), NameList::of({"a"}));
        QFAIL("split a data file without a file object");
    } catch (const StoreError& error) {
        // The messages are compared in full, so the direct way has to tell the cases apart just as
        // the full read does.
        QCOMPARE(error.message(), expected);
    }
}

// Listing a folder: the number of entries is known before the split, also
// when the split then fails.
void TestOperations::listFolderCountsThenSplits() {
    // Names beyond ASCII are read as Qt reads them, ASCII ones as they stand.
    const TestProgramFolder program("{\"mark_all\": [], \"file\": {\"b\": [], \"gone\": [], "
                                    "\"\\u62a5\\u544a.docx\": [\"t\"]}}");
    QTemporaryDir folder;
    // Each QFile is a temporary that closes at the end of its statement and leaves an empty file
    // behind. The two longer names differ only in the last letter, and just the one ending in x is
    // recorded.
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                QStringLiteral("报告.docx"), QStringLiteral("报告.doc")})
        QVERIFY(QFile(folder.filePath(name)).open(QIODevice::WriteOnly));
    // Starting from -1 tells a callback that was not called from one that reported an empty
    // folder.
    int counted = -1;
    const TagStore store(program.jsonPath());
    const FolderSplit split = store.listFolder(folder.path(), [&](int count) { counted = count; });
    QCOMPARE(counted, 5);
    // The recorded name gone is not in the folder and is left out. The others follow the order of
    // file.
    QCOMPARE(split.names(split.tagged), (QStringList{"b", QStringLiteral("报告.docx")}));
    // The order in which a folder is listed depends on the file system, so the untagged names are
    // sorted before they are compared.
    QStringList untagged = split.names(split.untagged);
    untagged.sort();
    QCOMPARE(untagged, (QStringList{"a", "c", QStringLiteral("报告.doc")}));

    // The same store is asked again after its data file was replaced by one without file, so it
    // has to notice the new text.
    program.writeData(R"({"mark_all": []})");
    // Set back, so that the 5 below can only come from the second call, the one that fails.
    counted = -1;
    QVERIFY_EXCEPTION_THROWN(
        store.listFolder(folder.path(), [&](int count) { counted = count; }),
        StoreError);
    QCOMPARE(counted, 5);
}

void TestOperations::invisibleCharactersAtTheEnds_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("leading U+FEFF") << QStringLiteral("\ufeffx");
    QTest::newRow("two leading U+FEFF") << QStringLiteral("\ufeff\ufeffx");
    QTest::newRow("trailing U+FEFF") << QStringLiteral("x\ufeff");
    QTest::newRow("leading zero-width space") << QStringLiteral("\u200bx");
    QTest::newRow("trailing left-to-right mark") << QStringLiteral("x\u200e");
}

// A name that begins or ends with an invisible character keeps it: read from
// a folder, stored, and read back.
void TestOperations::invisibleCharactersAtTheEnds() {
    QFETCH(QString, name);
    // A file x with the tag t is there from the start. If an invisible character were dropped on
    // the way, the name would become x and run into it, which the lookups below would show.
    const TestProgramFolder program(R"({"mark_all": ["t"], "file_all": [], "mark": {"t": []}, )"
                                    R"("file": {"x": ["t"]}})");
    TagStore store(program.jsonPath());
    QCOMPARE(store.addTags({name}).front(), AddTagResult::Added);
    QCOMPARE(store.tags(), (QStringList{"t", name}));
    // The returned list holds the refused tags, so a size of 0 means that the tag was accepted.
    // The same name serves as file and as tag, which tests both paths at once.
    QCOMPARE(store.setFileTags(name, {name}).size(), std::size_t(0));
    QCOMPARE(store.tagsOfFile(name), std::optional<QStringList>(QStringList{name}));
    // The file x must still have its own tag t: storing the longer name has not overwritten it.
    QCOMPARE(store.tagsOfFile(QStringLiteral("x")), std::optional<QStringList>(QStringList{"t"}));
    QCOMPARE(store.filesWithAllTags({name}), QStringList{name});

    // This comes after the checks of the store, so under Wine those still run and only the listing
    // of a folder is left out.
    if (name.startsWith(QChar(0xfeff)) && runningUnderWine())
        QSKIP("Wine drops a leading U+FEFF from the names of the files it lists");
    QTemporaryDir folder;
    for (const QString& entry : {name, QStringLiteral("x"), QStringLiteral("y")})
        QVERIFY(QFile(folder.filePath(entry)).open(QIODevice::WriteOnly));
    const FolderSplit split = store.listFolder(folder.path(), [](int) {});
    // The order is that of file, where x was first and the name was appended. The name on disk,
    // with its invisible character, has to match the stored key exactly.
    QCOMPARE(split.names(split.tagged), (QStringList{"x", name}));
    QCOMPARE(split.names(split.untagged), QStringList{"y"});
}

// A file is found when it has all the chosen tags, whatever others it has: z has C as well and is
// found for A and B. The results follow the order of file.
void TestOperations::filesWithAllTags_data() {
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("results");
    // file: z [B, C, A], only-a [A], e [], y [A, B]
    QTest::newRow("all of A and B, in stored order")
        << QStringList{"A", "B"} << QStringList{"z", "y"};
    QTest::newRow("order of chosen tags does not matter")
        << QStringList{"B", "A"} << QStringList{"z", "y"};
    QTest::newRow("one tag") << QStringList{"A"} << QStringList{"z", "only-a", "y"};
    // With nothing to ask for, no file can fail, so even e with its empty list is found.
    QTest::newRow("no tag chosen: every file")
        << QStringList{} << QStringList{"z", "only-a", "e", "y"};
    // One tag that no file has is enough to leave nothing, although three files have A.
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

// Picking the files as the text is read finds what a full read finds, or
// fails alike, whatever the text holds.
void TestOperations::filesWithAllTagsOfFile_data() {
    // The rows give no expected answer: the full read of the same text is the measure, and the
    // direct search must agree with it, failures included.
    QTest::addColumn<QByteArray>("text");
    const auto row = [](const char* name, const QByteArray& text) { QTest::newRow(name) << text; };
    row("plain", R"({"mark_all": [], "file": {"z": ["B", "C", "A"], "only-a": ["A"], "e": [], )"
                 R"("y": ["A", "B"]}})");
    // With A and B chosen, d has A in its list but B only inside a nested list and object, and s
    // and o hold the letters without being lists. A search that looked for the texts alone would
    // be misled by these.
    row("values that are no lists, nested values, repeats",
        R"({"file": {"s": "A", "n": null, "o": {"A": ["B"]}, "d": ["A", ["B"], {"B": "B"}], )"
        R"("r": ["B", "A", "B"], "t": [1, true, "A", "B"]}})");
    row("names and tags escaped and beyond ASCII",
        "{\"file\": {\"\\u6807\\ud83d\\ude00\": [\"A\", \"\\u0042\"], "
        "\"\xe6\xa0\x87\": [\"\xe6\xa0\x87\", \"A\"]}}");
    // In the form this program writes, the search reads the text in place.
    row("as written: escapes, a pair above U+FFFF, repeats, no lists",
        R"({"mark_all": ["A", "B", "\u6807"], "file_all": [], "mark": {}, "file": {)"
        R"("\u6807\ud83d\ude00.jpg": ["A", "\u6807", "B"], "q\"uo\\te\n\t": ["B", "A"], )"
        R"("r": ["A", "A"], "s": "A", "n": null, "k": 12, "o": {"A": ["B"]}, )"
        R"("d": ["A", ["B"], {"B": "B"}, 1, true], "e": [], "\u00e9": ["B", "A", "B"]}})");
    row("as written: no files", R"({"mark_all": [], "file": {}})");
    // Three members are named file, one of them inside other. The last one of the root counts, so
    // A and B find y, and x must not remain from the first.
    row("file twice: the last counts",
        R"({"file": {"x": ["A", "B"]}, "other": {"file": {}}, "file": {"y": ["B", "A"]}})");
    // With A and B, x matches at first and then not, since its last list is A alone. A search that
    // picks files as it reads has to take x back.
    row("a name twice in file", R"({"file": {"x": ["A", "B"], "y": ["A"], "x": ["A"]}})");
    // The other way round: x fails on its first list and matches on its second, so it may not be
    // ruled out when first seen.
    row("a name twice, matching where it stands last",
        R"({"file": {"x": ["C"], "y": ["A", "B"], "x": ["B", "A"]}})");
    // The repeated x matches neither time, and that must not disturb y and z, which stand on both
    // sides of the repeat and match.
    row("a name twice, matching nowhere",
        R"({"file": {"x": ["C"], "y": ["A", "B"], "x": ["D"], "z": ["B", "A"]}})");
    row("file no object", R"({"file": [["A", "B"]]})");
    // A match found in the first file is worthless here: the number that comes later makes the
    // whole search fail.
    row("the last file no object", R"({"file": {"x": ["A", "B"]}, "file": 1})");
    row("no file", R"({"mark_all": ["A"]})");
    row("no object", R"([{"file": {"x": ["A", "B"]}}])");
    // The text ends one brace short, after the list of x was read in full and found to match. The
    // search must still read to the end and fail, not answer with x.
    row("no JSON", R"({"file": {"x": ["A", "B"]})");
}

void TestOperations::filesWithAllTagsOfFile() {
    QFETCH(QByteArray, text);
    const TestProgramFolder program(text);
    // Turns an answer or a failure into one text, so that both ways can be compared in a single
    // step. The flag asRead picks the direct search; without it the file is read in full and then
    // searched.
    const auto outcome = [&](const QStringList& chosen, bool asRead) {
        try {
            const QStringList found =
                asRead ? ::filesWithAllTagsOfFile(program.jsonPath(), chosen)
                       : ::filesWithAllTags(JsonData::read_file(program.jsonPath()), chosen);
            return found.join('|');
        } catch (const StoreError& error) {
            return "failed: " + error.message();
        }
    };
    const QStringList tag = {QStringLiteral("\u6807")};
    // The choices include a tag given twice, which may not be counted as two different ones, an
    // empty choice, a tag that no file has, and a tag beyond ASCII that some rows write as an
    // escape and others as bytes.
    for (const QStringList& chosen :
         {QStringList{"A", "B"}, QStringList{"B", "A", "B"}, QStringList{"A"}, QStringList{},
          QStringList{"A", "gone"}, tag, QStringList{"B", QStringLiteral("\u6807")}})
        QCOMPARE(outcome(chosen, true), outcome(chosen, false));
}

// The column member holds a piece of the message that must appear, in the main the name of the
// damaged member; for a root that is no object it is the message's words for a JSON object.
void TestOperations::missingMembersAreReported_data() {
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<QString>("member");
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "JSON 对象";
    QTest::newRow("no mark_all") << QByteArray(R"({"file": {}})") << "mark_all";
    // The list mark_all is in order here, so tagNames gets through and the failure has to come
    // from recordedFileNames. In the other rows mark_all can't be read.
    QTest::newRow("file_all not a list")
        << QByteArray(R"({"mark_all": [], "file_all": {}})") << "file_all";
    QTest::newRow("a tag that is not text") << QByteArray(R"({"mark_all": [1]})") << "mark_all";
}

void TestOperations::missingMembersAreReported() {
    QFETCH(QByteArray, database);
    QFETCH(QString, member);
    const Database db = parse(database.constData());
    try {
        // The answers are not looked at; the calls are made for the error. The two stand in this
        // order because the row with a good mark_all needs the second one to fail.
        tagNames(db);
        recordedFileNames(db);
        QFAIL("the damaged database was accepted");
    } catch (const StoreError& error) {
        QCOMPARE(error.kind(), StoreError::Kind::BadShape);
        QVERIFY2(error.message().contains(member), qPrintable(error.message()));
    }
}

// The guiless main sets up an application object without windows, so the tests also run where
// there is no display. The generated moc code is included after it because the class with Q_OBJECT
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"
