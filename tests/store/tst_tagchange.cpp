// Adding, deleting and renaming tags made in the text of data.json give the
// bytes, the answers and the failures of the same change of the whole
// database; what is out of the ordinary is left to that change.

#include "canonicaltext.h"
#include "datafilelock.h"
#include "fastpaths.h"
#include "jsondata.h"
#include "jsontext.h"
#include "keptdatabase.h"
#include "operations.h"
#include "storeerror.h"
#include "tagchange.h"
#include "tagstore.h"
#include "testdata.h"

#include <QDir>
#include <QThreadPool>
#include <QtTest>
#include <boost/json/parse.hpp>

class TestTagChange : public QObject {
    Q_OBJECT

private slots:
    void sameAsTheWholeChange_data();
    void sameAsTheWholeChange();
    void tagsFollowTheFile();
    void keptChangesGiveTheBytesOfWholeChanges();
    void outsideChangesLoadedInTheBackground();
    void saveOfTheSameSizeLooksAgain();
    void aLookWaitingForALoadKeepsTheEventsGoing();
};

namespace {

// A database as written, with names that are prefixes of each other, escapes
// and characters beyond ASCII, an empty list in `file` and one in `mark`.
const QByteArray kUsual =
    R"({"mark_all": ["a", "b", "ab", "\u6807", "q\"\\"], "file_all": ["x", "y"], )"
    R"("mark": {"a": ["x", "y"], "b": [], "ab": ["y"], "\u6807": ["z"], "q\"\\": ["z"]}, )"
    R"("file": {"x": ["a"], "y": ["b", "a", "ab"], "z": ["\u6807", "ab", "q\"\\"], "e": [], )"
    R"("a": ["ab"]}})";

enum class Kind { Add, Delete, Rename };

// The answer of a change as text, so that the three kinds compare alike.
QString answerOf(const std::vector<AddTagResult>& results) {
    QStringList texts;
    for (const AddTagResult result : results)
        texts << QString::number(int(result));
    return "added " + texts.join(',');
}
QString answerOf(const TagRefusals& refusals) {
    QStringList texts;
    for (const TagRefusal& refusal : refusals)
        texts << QStringLiteral("%1 %2").arg(int(refusal.reason)).arg(refusal.tag);
    return "refused " + texts.join(',');
}
QString answerOf(RenameTagResult result) {
    return "renamed " + QString::number(int(result));
}

struct Outcome {
    QByteArray bytes; // the answer, then data.json, then what else the folder holds
    bool inText = false;
};

// The change on data.json holding `content`, in the text (when `inText`) or
// on the whole database, as TagStore makes each.
Outcome changed(const QByteArray& content, Kind kind, const QStringList& names, bool inText) {
    TestProgramFolder folder(content);
    const QString path = folder.jsonPath();
    Outcome outcome;
    QString answer;
    try {
        const DataFileLock lock(path);
        switch (kind) {
        case Kind::Add: {
            std::vector<AddTagResult> results;
            const auto whole = [&] {
                changeWholeDataFile(path, [&](Database& db) {
                    results = addTags(db, names);
                    return std::all_of(results.begin(), results.end(),
                                       [](AddTagResult r) { return r == AddTagResult::Added; });
                });
            };
            if (inText)
                outcome.inText = addTagsInText(path, names, &results, whole);
            else
                whole();
            answer = answerOf(results);
            break;
        }
        case Kind::Delete: {
            TagRefusals refused;
            const auto whole = [&] {
                changeWholeDataFile(path, [&](Database& db) {
                    const QStringList defined = tagNames(db);
                    for (const QString& name : names)
                        if (name.isEmpty())
                            refused.push_back({TagRefusal::Reason::Empty, name});
                        else if (!defined.contains(name))
                            refused.push_back({TagRefusal::Reason::Unknown, name});
                    if (!refused.empty())
                        return false;
                    QStringList deleted;
                    for (const QString& name : names)
                        if (!deleted.contains(name)) {
                            JsonData::del_mark(name, db);
                            deleted << name;
                        }
                    return true;
                });
            };
            if (inText)
                outcome.inText = deleteTagsInText(path, names, &refused, whole);
            else
                whole();
            answer = answerOf(refused);
            break;
        }
        case Kind::Rename: {
            RenameTagResult result = RenameTagResult::Unchanged;
            const auto whole = [&] {
                changeWholeDataFile(path, [&](Database& db) {
                    result = renameTag(db, names.at(0), names.at(1));
                    return result == RenameTagResult::Renamed || result == RenameTagResult::Merged;
                });
            };
            if (inText)
                outcome.inText = renameTagInText(path, names.at(0), names.at(1), &result, whole);
            else
                whole();
            answer = answerOf(result);
            break;
        }
        }
    } catch (const StoreError& error) {
        answer =
            "failed: " + QString(error.message())
                             .replace(QDir::toNativeSeparators(path), QStringLiteral("data.json"));
    }
    outcome.bytes = answer.toUtf8() + '\n' + folder.readData();
    const QStringList left = folder.otherEntries();
    if (!left.isEmpty())
        outcome.bytes += "\nand left " + left.join(' ').toUtf8();
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

void TestTagChange::sameAsTheWholeChange_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("inText"); // made or judged in the text

    const auto row = [](const char* name, const QByteArray& content, Kind kind,
                        const QStringList& names,
                        bool inText) { QTest::newRow(name) << content << kind << names << inText; };
    const QByteArray empty = R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})";
    const QString escapes = QStringLiteral("\u65b0\"\\\n\t\x01\U0001F600/");

    // Many files, some carrying the tag here and there, the first and the
    // last among them: the places where it stands are found far apart.
    QByteArray many = R"({"mark_all": ["t", "a"], "mark": {"t": ["f0"], "a": []}, "file": {)";
    for (int i = 0; i < 20000; ++i) {
        const bool carries = i == 0 || i == 19999 || i % 997 == 0 || (i > 5000 && i < 5040);
        many += (i ? ", \"f" : "\"f") + QByteArray::number(i) +
                "\": " + (carries ? (i % 2 ? R"(["a", "t"])" : R"(["t"])") : R"(["a"])");
    }
    many += "}}";

    // Adding: every list of `mark` is emptied, a tag given twice counts once.
    row("add one", kUsual, Kind::Add, {"c"}, true);
    row("add escapes and characters beyond ASCII", kUsual, Kind::Add, {escapes, "\u6807\u7b7e"},
        true);
    row("add to the empty database", empty, Kind::Add, {"a"}, true);
    row("add a prefix of a tag", kUsual, Kind::Add, {"q\""}, true);
    row("add, mark missing: it comes last", R"({"mark_all": ["a"], "file": {}})", Kind::Add, {"b"},
        true);
    row("add, mark no object", R"({"mark": [1], "mark_all": ["a"], "file": {}})", Kind::Add, {"b"},
        true);
    row("add, a tag twice in mark_all", R"({"mark_all": ["a", "b", "a"], "mark": {"b": ["x"]}})",
        Kind::Add, {"c"}, true);
    row("add an existing tag", kUsual, Kind::Add, {"c", "ab"}, true);
    row("add a name twice", kUsual, Kind::Add, {"c", "c"}, true);
    row("add an empty name and a spaced one", kUsual, Kind::Add, {"", "c d"}, true);
    row("add, mark_all no list", R"({"mark_all": {}, "mark": {}, "file": {}})", Kind::Add, {"c"},
        false);
    row("add, mark_all missing", R"({"mark": {}, "file": {}})", Kind::Add, {"c"}, false);
    row("add, a tag no text", R"({"mark_all": ["a", 1], "mark": {}, "file": {}})", Kind::Add, {"c"},
        false);
    row("add, spaced by hand", QByteArray(kUsual).replace(", ", ",\n "), Kind::Add, {"c"}, false);
    row("add, characters not escaped", "{\"mark_all\": [\"\xe6\xa0\x87\"], \"mark\": {}}",
        Kind::Add, {"c"}, false);

    // Deleting: the first of each name leaves each list; files left without
    // tags leave, and so do those that had none before.
    row("delete the first tag", kUsual, Kind::Delete, {"a"}, true);
    row("delete a tag whose name another begins with", kUsual, Kind::Delete, {"ab"}, true);
    row("delete the last tag, escapes in its name", kUsual, Kind::Delete, {"q\"\\"}, true);
    row("delete beyond ASCII", kUsual, Kind::Delete, {"\u6807"}, true);
    row("delete several, one twice", kUsual, Kind::Delete, {"\u6807", "a", "\u6807", "b"}, true);
    row("delete every tag", kUsual, Kind::Delete, {"a", "b", "ab", "\u6807", "q\"\\"}, true);
    row("delete a tag no file carries", kUsual, Kind::Delete, {"b"}, true);
    row("delete, a list holds it twice",
        R"({"mark_all": ["a", "b"], "mark": {"a": [], "b": []}, "file": {"x": ["a", "b", "a"]}})",
        Kind::Delete, {"a"}, true);
    row("delete, mark_all holds it twice",
        R"({"mark_all": ["a", "b", "a"], "mark": {"b": [], "a": []}, "file": {"x": ["a"]}})",
        Kind::Delete, {"a"}, true);
    row("delete, every file leaves",
        R"({"mark_all": ["a"], "mark": {"a": []}, "file": {"x": ["a"], "y": [], "z": ["a"]}})",
        Kind::Delete, {"a"}, true);
    row("delete, the last files leave",
        R"({"mark_all": ["a"], "mark": {"a": []}, "file": {"x": ["b"], "y": [], "z": ["a"]}})",
        Kind::Delete, {"a"}, true);
    row("delete, its name inside others' names",
        R"({"mark_all": ["a\\", "b"], "mark": {"a\\": [], "b": []}, )"
        R"("file": {"a\\": ["b"], "x": ["q\"a\\", "a\\\\"], "y": ["a\\"]}})",
        Kind::Delete, {"a\\"}, true);
    // A file's tags that are no list of texts are refused, by the whole
    // change, whichever file holds them.
    row("delete, a list holds lists within it: refused",
        R"({"mark_all": ["a\\", "b"], "mark": {"a\\": [], "b": []}, )"
        R"("file": {"a\\": ["b"], "x": ["q\"a\\", ["a\\"], {"a\\": "a\\"}], "y": ["a\\"]}})",
        Kind::Delete, {"a\\"}, false);
    row("delete, a list holds what is not a text but reads like the name: refused",
        R"({"mark_all": ["1"], "mark": {"1": []}, "file": {"x": [[1], 1, "1"], "y": [[1]]}})",
        Kind::Delete, {"1"}, false);
    row("delete, a file's tags are no list: refused",
        R"({"mark_all": ["a"], "mark": {"a": []}, "file": {"x": ["a"], "w": "a"}})", Kind::Delete,
        {"a"}, false);
    row("rename, a file's tags are no list: refused",
        R"({"mark_all": ["a"], "mark": {"a": []}, "file": {"x": ["a"], "w": "a"}})", Kind::Rename,
        {"a", "b"}, false);
    row("delete among many files", many, Kind::Delete, {"t"}, true);
    row("delete unknown and empty names", kUsual, Kind::Delete, {"c", "", "a"}, true);
    row("delete, a tag that mark lacks", R"({"mark_all": ["a"], "mark": {}, "file": {}})",
        Kind::Delete, {"a"}, false);
    row("delete, the second tag that mark lacks",
        R"({"mark_all": ["a", "b"], "mark": {"a": []}, "file": {"x": ["a"]}})", Kind::Delete,
        {"a", "b"}, false);
    row("delete, file missing", R"({"mark_all": ["a"], "mark": {"a": []}})", Kind::Delete, {"a"},
        false);
    row("delete, mark no object", R"({"mark_all": ["a"], "mark": ["a"], "file": {}})", Kind::Delete,
        {"a"}, false);
    row("delete, a tag no text", R"({"mark_all": ["a", null], "mark": {"a": []}, "file": {}})",
        Kind::Delete, {"a"}, false);
    row("delete, spaced by hand", QByteArray(kUsual).replace(": ", ":"), Kind::Delete, {"a"},
        false);

    // Renaming keeps every place; onto a tag it merges.
    row("rename", kUsual, Kind::Rename, {"a", "c"}, true);
    row("rename to escapes", kUsual, Kind::Rename, {"a", escapes}, true);
    row("rename the last tag", kUsual, Kind::Rename, {"q\"\\", "r"}, true);
    row("rename to a prefix of itself", kUsual, Kind::Rename, {"ab", "a\u6807"}, true);
    row("merge into another tag", kUsual, Kind::Rename, {"a", "b"}, true);
    row("merge where a list holds both", kUsual, Kind::Rename, {"a", "ab"}, true);
    row("merge where a list holds the new one first", kUsual, Kind::Rename, {"ab", "\u6807"}, true);
    row("merge into an earlier tag", kUsual, Kind::Rename, {"q\"\\", "a"}, true);
    row("merge, lists in mark with names both hold and more",
        R"({"mark_all": ["a", "b"], "mark": {"b": ["x", 1], "a": ["y", "x", 1, "y"]}, )"
        R"("file": {"x": ["b", "a"]}})",
        Kind::Rename, {"a", "b"}, true);
    row("merge into an empty list",
        R"({"mark_all": ["a", "b"], "mark": {"a": ["x"], "b": []}, "file": {"x": ["a"]}})",
        Kind::Rename, {"a", "b"}, true);
    row("merge, mark lacks the new tag",
        R"({"mark_all": ["a", "b"], "mark": {"a": ["x"]}, "file": {"x": ["a"]}})", Kind::Rename,
        {"a", "b"}, true);
    row("rename, mark lacks the tag", R"({"mark_all": ["a"], "mark": {}, "file": {"x": ["a"]}})",
        Kind::Rename, {"a", "b"}, true);
    row("rename, a file already holds the new name, no tag",
        R"({"mark_all": ["a"], "mark": {"a": []}, "file": {"x": ["b", "a"], "y": ["a"]}})",
        Kind::Rename, {"a", "b"}, true);
    row("rename, a list holds what is not a text but reads like the name: refused",
        R"({"mark_all": ["1"], "mark": {"1": []}, "file": {"x": [[1], 1, "1"], "y": [[1]]}})",
        Kind::Rename, {"1", "2"}, false);
    row("rename among many files", many, Kind::Rename, {"t", "u"}, true);
    row("merge among many files", many, Kind::Rename, {"t", "a"}, true);
    row("rename to itself", kUsual, Kind::Rename, {"a", "a"}, true);
    row("rename an unknown tag", kUsual, Kind::Rename, {"c", "d"}, true);
    row("rename to nothing", kUsual, Kind::Rename, {"a", ""}, true);
    row("rename to a spaced name", kUsual, Kind::Rename, {"a", "c d"}, true);
    row("rename, a list holds the old name twice",
        R"({"mark_all": ["a"], "mark": {"a": []}, "file": {"x": ["a", "a"]}})", Kind::Rename,
        {"a", "c"}, false);
    row("merge, a list holds the new name twice",
        R"({"mark_all": ["a", "b"], "mark": {"a": [], "b": []}, "file": {"x": ["b", "a", "b"]}})",
        Kind::Rename, {"a", "b"}, false);
    row("merge, a list without the old name holds the new one twice",
        R"({"mark_all": ["a", "b"], "mark": {"a": [], "b": []}, )"
        R"("file": {"x": ["a"], "y": ["b", "b"]}})",
        Kind::Rename, {"a", "b"}, false);
    row("rename onto a list of mark that is no tag",
        R"({"mark_all": ["a"], "mark": {"b": ["y"], "a": ["x"]}, "file": {}})", Kind::Rename,
        {"a", "b"}, false);
    row("rename, file missing", R"({"mark_all": ["a"], "mark": {}})", Kind::Rename, {"a", "b"},
        false);
    row("rename, not in the written form",
        QByteArray(kUsual).replace(R"(["x", "y"])", R"(["x","y"])"), Kind::Rename, {"a", "b"},
        false);
}

void TestTagChange::sameAsTheWholeChange() {
    QFETCH(QByteArray, content);
    QFETCH(Kind, kind);
    QFETCH(QStringList, names);
    QFETCH(bool, inText);
    const Outcome text = changed(content, kind, names, true);
    const Outcome whole = changed(content, kind, names, false);
    QCOMPARE(QString::fromUtf8(text.bytes), QString::fromUtf8(whole.bytes));
    // With the fast paths off, every change is the whole one.
    QCOMPARE(text.inText, inText && fastPathsOn());
}

// The tags are kept between calls with the file's stamp: whatever changes
// the file, another program's replace or write in place, or a change of the
// store's own, the next look shows the tags as they are now.
void TestTagChange::tagsFollowTheFile() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.json"));
    const auto write = [&](const QByteArray& content, bool inPlace) {
        const QString written = inPlace ? path : path + QStringLiteral(".new");
        QFile file(written);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), qint64(content.size()));
        file.close();
        if (!inPlace) {
            QFile::remove(path);
            QVERIFY(QFile::rename(written, path));
        }
    };
    const auto tagsOf = [](const char* a, const char* b) {
        return QByteArray(R"({"mark_all": [")") + a + R"(", ")" + b +
               R"("], "file_all": [], "mark": {}, "file": {}})";
    };
    TagStore store(path);
    store.keepBetweenCalls(); // as the program does from its start
    write(tagsOf("a", "b"), true);
    QCOMPARE(store.tags(), (QStringList{"a", "b"}));
    // Replaced by another program, with as many bytes.
    write(tagsOf("a", "c"), false);
    QCOMPARE(store.tags(), (QStringList{"a", "c"}));
    // Written in place, with as many bytes, a moment later.
    const QDateTime before = QFileInfo(path).lastModified();
    write(tagsOf("x", "c"), true);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(before.addSecs(2), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(store.tagsCreatingFile(), (QStringList{"x", "c"}));
    // Changed by the store itself: written tags with escapes, characters
    // beyond ASCII and beyond the first plane, and a leading byte-order mark
    // are read back as they are.
    const QStringList added{QStringLiteral("\uFEFF旅行"), QStringLiteral("q\"\\"),
                            QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("\t")};
    for (const AddTagResult result : store.addTags(added))
        QCOMPARE(result, AddTagResult::Added);
    QCOMPARE(store.tags(), QStringList({"x", "c"}) + added);
    QCOMPARE(store.renameTag(QStringLiteral("c"), QStringLiteral("合同")),
             RenameTagResult::Renamed);
    QCOMPARE(TagStore(path).tags(), QStringList({"x", "合同"}) + added);
    QVERIFY(store.deleteTags({QStringLiteral("x")}).empty());
    const QStringList left = QStringList({"合同"}) + added;
    QCOMPARE(store.tags(), left);
    // What a full read of the file gives.
    QCOMPARE(tagNames(JsonData::read_file(path)), left);
}

// With the database kept in memory and each change made again on it, a run
// of changes to a large file gives the bytes of the same changes made whole,
// and every look the answers of a fresh read.
namespace {

// A database of 2 MB as written; `last` is the name of its last file.
QByteArray largeDatabase(const QByteArray& last = "last") {
    QByteArray text = R"({"mark_all": ["a", "b", "\u6807"], "file_all": [], "mark": {"a": [], )"
                      R"("b": [], "\u6807": []}, "file": {)";
    for (int i = 0; text.size() < (2 << 20); ++i)
        text += "\"f" + QByteArray::number(i) + (i % 3 ? R"(": ["a", "b"], )" : R"(": ["b"], )");
    return text + "\"" + last + R"(": ["\u6807"]}})";
}

} // namespace

void TestTagChange::keptChangesGiveTheBytesOfWholeChanges() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.json"));
    const QByteArray text = largeDatabase();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    Database expected = JsonData::read_file(path);

    const TagStore store(path);
    store.keepBetweenCalls();
    TagStore changing(path);
    const auto looksAsRead = [&] {
        const Database read = JsonData::read_file(path);
        QCOMPARE(store.tags(), tagNames(read));
        QCOMPARE(store.findFiles({{QStringLiteral("b")}, {}, false}),
                 filesMatching(read, {{QStringLiteral("b")}, {}, false}));
        QCOMPARE(store.recordedFiles().texts(), recordedFileNames(read));
        QCOMPARE(store.tagsOfFile(QStringLiteral("new")), fileTags(read, QStringLiteral("new")));
    };
    for (int round = 0; round < 2; ++round) {
        looksAsRead();
        const QString added = QStringLiteral("n%1").arg(round);
        changing.addTags({added});
        addTags(expected, {added});
        looksAsRead();
        const QString renamed = QStringLiteral("r%1").arg(round);
        QCOMPARE(changing.renameTag(round ? QStringLiteral("n0") : QStringLiteral("a"), renamed),
                 RenameTagResult::Renamed);
        renameTag(expected, round ? QStringLiteral("n0") : QStringLiteral("a"), renamed);
        looksAsRead();
        changing.editTagOfFiles(TagChange::Add, added, {"f1", "f2", "new"});
        changeWithDerivedLists(expected, {"f1", "f2", "new"}, [&](Database& db) {
            return addTagToFiles(db, added, {"f1", "f2", "new"}) > 0;
        });
    }
    looksAsRead();
    changing.updateDerivedLists();
    updateDerivedLists(expected);
    looksAsRead();
    QVERIFY(changing.deleteTags({QStringLiteral("b")}).empty());
    JsonData::del_mark(QStringLiteral("b"), expected);
    looksAsRead();
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray::fromStdString(serialise(expected)));
}

// What another program changes in data.json is loaded again in the
// background, before anyone looks, whether it replaced the file (as editors
// and this program do: the watch must follow the new file, so twice) or
// wrote in it.
void TestTagChange::outsideChangesLoadedInTheBackground() {
    if (!fastPathsOn())
        QSKIP("with the fast paths off nothing is kept");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.json"));
    const auto write = [&](const QByteArray& text, bool inPlace) {
        const QString target = inPlace ? path : folder.filePath(QStringLiteral("new.json"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), qint64(text.size()));
        file.close();
        if (!inPlace) {
            QFile::remove(path);
            QVERIFY(QFile::rename(target, path));
        }
    };
    write(largeDatabase("first"), true);
    const TagStore store(path);
    store.keepBetweenCalls(); // as the program does from its start
    KeptDatabase* const kept = KeptDatabase::of(path);
    QVERIFY(kept);
    QTRY_VERIFY(kept->holdsTheFile());
    for (const char* last : {"second", "third"}) {
        write(largeDatabase(last), false);
        QTRY_VERIFY(kept->holdsTheFile());
        QCOMPARE(store.tagsOfFile(QString::fromLatin1(last)), QStringList{QStringLiteral("标")});
    }
    write(largeDatabase("fourth"), true);
    QTRY_VERIFY(kept->holdsTheFile());
    QCOMPARE(store.tagsOfFile(QStringLiteral("fourth")), QStringList{QStringLiteral("标")});
    QCOMPARE(store.tagsOfFile(QStringLiteral("third")), std::nullopt);
}

// The folder save of a kept database writes what the save of the file
// writes; after another program's change of the same size it looks again.
void TestTagChange::saveOfTheSameSizeLooksAgain() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.json"));
    const auto write = [&](const QByteArray& text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), qint64(text.size()));
    };
    const auto saved = [](const QByteArray& text) {
        Database database = boost::json::parse(
            boost::json::string_view(text.constData(), std::size_t(text.size())));
        updateDerivedLists(database);
        return QByteArray::fromStdString(serialise(database));
    };
    const auto bytes = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Every file is missing from file_all and from its tags' lists.
    const QByteArray unsaved = largeDatabase();
    write(unsaved);
    TagStore store(path);
    store.keepBetweenCalls();
    store.updateDerivedLists();
    const QByteArray first = bytes();
    QCOMPARE(first, saved(unsaved));

    // The same size, one file's name changed in `file` alone: file_all and
    // the lists lack it. What was worked out for the text before (nothing to
    // add) must not be taken.
    QByteArray renamed = first;
    const int file = renamed.indexOf(R"("file": {)");
    const int entry = renamed.indexOf(R"("f1": [)", file);
    QVERIFY(file > 0 && entry > file);
    renamed[entry + 1] = 'g';
    const QDateTime savedAt = QFileInfo(path).lastModified();
    write(renamed);
    {
        // A moment later, as by hand: a write in place of the same size
        // within the file system's tick is not told apart by its stamp.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(savedAt.addSecs(2), QFileDevice::FileModificationTime));
    }
    store.updateDerivedLists();
    QCOMPARE(bytes(), saved(renamed));
}

// A look that finds the kept database loading waits for it with the
// application's events going on: the windows repaint and their timers run.
void TestTagChange::aLookWaitingForALoadKeepsTheEventsGoing() {
    if (!fastPathsOn())
        QSKIP("with the fast paths off nothing is kept");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.json"));
    const auto replace = [&](const QByteArray& last) {
        QByteArray text = largeDatabase(last);
        // Eight times as many files: a load that takes a while.
        const int files = text.indexOf(R"("file": {)") + 9;
        const QByteArray entries = text.mid(files, text.size() - 2 - files);
        QByteArray more;
        for (int i = 0; i < 8; ++i)
            more += QByteArray(entries).replace("\"f", "\"" + QByteArray::number(i) + "f") + ", ";
        text.insert(files, more);
        const QString written = folder.filePath(QStringLiteral("new.json"));
        QFile file(written);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), qint64(text.size()));
        file.close();
        QFile::remove(path);
        QVERIFY(QFile::rename(written, path));
    };
    replace("first");
    const TagStore store(path);
    store.keepBetweenCalls();
    // A load of that size takes seconds under the sanitizers.
    QTRY_VERIFY_WITH_TIMEOUT(KeptDatabase::of(path)->holdsTheFile(), 30000);
    replace("second");
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    QCOMPARE(store.tagsOfFile(QStringLiteral("second")), QStringList{QStringLiteral("标")});
    QVERIFY2(ticks > 0, "the events stood still while the look waited");
    QCOMPARE(store.tagsOfFile(QStringLiteral("first")), std::nullopt);
}

QTEST_GUILESS_MAIN(TestTagChange)
#include "tst_tagchange.moc"
