// Every change of files' tags keeps file_all and the lists of mark current
// for those files, in its one write: what the folder window's save would add
// for them, and nothing for the other files.

#include "storeerror.h"
#include "tagstore.h"
#include "testdata.h"

#ifndef Q_OS_WIN
#include "posixcalls.h"
#endif

#include <QtTest>

namespace {

// Each value stands for one way into TagStore: Set for setFileTags, Tag and Untag for tagFiles,
// EditAdd and EditRemove for editTagOfFiles. The switch in the test does the mapping.
enum class Call { Set, Tag, Untag, EditAdd, EditRemove };

#ifndef Q_OS_WIN
// Every write of data.json ends in one rename of its temporary file.
int renames = 0;
// It forwards to realPosixFileCalls() and not to posixFileCalls(), whose rename is this very
// function during a test and would call itself without end.
int countedRename(const char* from, const char* to) {
    ++renames;
    return realPosixFileCalls().rename(from, to);
}
// The table of calls is shared by the whole process, and a failed check leaves the test early. A
// destructor puts the real calls back on that path too, so the next row starts from them.
struct RealCallsAfterwards {
    ~RealCallsAfterwards() { posixFileCalls() = realPosixFileCalls(); }
};
#endif

// a and b saved; c tagged but never saved, so that neither file_all nor the
// list of photo names it.
const QByteArray kStart = R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b"], )"
                          R"("mark": {"work": ["a"], "photo": [], "travel": ["b"]}, )"
                          R"("file": {"a": ["work"], "b": ["travel"], "c": ["photo"]}})";

} // namespace

// Needed to carry Call through a test data column and QFETCH. The macro specializes a Qt template,
// so it must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class TestFileTags : public QObject {
    Q_OBJECT

private slots:
    void listsFollowTheChange_data();
    void listsFollowTheChange();
};

// Each row gives the whole of data.json before and after one call, so a change to any other file
// or list shows up as a difference too.
void TestFileTags::listsFollowTheChange_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("tag"); // for Set, the tags separated by spaces
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("failure"); // what the error says; empty when none
    QTest::addColumn<int>("writes");

    // For calls that end without an error, including those that are refused or change nothing;
    // these pass 0 writes and expect the data they started from.
    const auto row = [](const char* name, const QByteArray& before, Call call, const QString& tag,
                        const QStringList& files, const QByteArray& after, int writes) {
        // The values are matched to the columns by position, so their order must follow the
        // addColumn calls above.
        QTest::newRow(name) << before << call << tag << files << after << QString() << writes;
    };
    // For calls that throw StoreError: the file must stay as it was, with no write at all.
    const auto fails = [](const char* name, const QByteArray& before, Call call, const QString& tag,
                          const QStringList& files, const QString& failure) {
        QTest::newRow(name) << before << call << tag << files << before << failure << 0;
    };

    // The file c still lacks its entries in file_all and photo afterwards, because the call did
    // not name it.
    row("a new file tagged: file_all and the tag's list gain it", kStart, Call::Tag, "work",
        {"new.jpg"},
        R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b", "new.jpg"], )"
        R"("mark": {"work": ["a", "new.jpg"], "photo": [], "travel": ["b"]}, )"
        R"("file": {"a": ["work"], "b": ["travel"], "c": ["photo"], "new.jpg": ["work"]}})",
        1);
    // The file a is in file_all already and must not be listed there twice.
    row("a second tag: that tag's list gains the file", kStart, Call::Tag, "photo", {"a"},
        R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b"], )"
        R"("mark": {"work": ["a"], "photo": ["a"], "travel": ["b"]}, )"
        R"("file": {"a": ["work", "photo"], "b": ["travel"], "c": ["photo"]}})",
        1);
    // "travel" is defined in mark_all but has no key in mark. The file still gets its tag and its
    // place in file_all, and no key is created.
    row("a tag that mark lacks is passed over",
        R"({"mark_all": ["work", "travel"], "file_all": [], "mark": {"work": []}, "file": {}})",
        Call::Tag, "travel", {"x"},
        R"({"mark_all": ["work", "travel"], "file_all": ["x"], "mark": {"work": []}, )"
        R"("file": {"x": ["travel"]}})",
        1);
    // The list of work goes on naming a after a has lost the tag: these calls add to the lists and
    // do not remove from them.
    row("untagging leaves the lists as they are", kStart, Call::Untag, "work", {"a"},
        R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b"], )"
        R"("mark": {"work": ["a"], "photo": [], "travel": ["b"]}, )"
        R"("file": {"a": [], "b": ["travel"], "c": ["photo"]}})",
        1);
    row("a file left without tags is still a file: file_all gains it, no list does", kStart,
        Call::Untag, "photo", {"c"},
        R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b", "c"], )"
        R"("mark": {"work": ["a"], "photo": [], "travel": ["b"]}, )"
        R"("file": {"a": ["work"], "b": ["travel"], "c": []}})",
        1);
    row("the files not named wait for the save", kStart, Call::Tag, "work", {"b"},
        R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b"], )"
        R"("mark": {"work": ["a", "b"], "photo": [], "travel": ["b"]}, )"
        R"("file": {"a": ["work"], "b": ["travel", "work"], "c": ["photo"]}})",
        1);
    // Known files come first, in the order of file (a, c), then the new ones as given (new2,
    // new1); the second c adds nothing. The list of photo gains c as well, since a named file is
    // caught up for all its tags, not only the one being added.
    row("several files in one write, in the order of file", kStart, Call::Tag, "travel",
        {"new2", "c", "a", "new1", "c"},
        R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b", "c", "new2", "new1"], )"
        R"("mark": {"work": ["a"], "photo": ["c"], "travel": ["b", "a", "c", "new2", "new1"]}, )"
        R"("file": {"a": ["work", "travel"], "b": ["travel"], "c": ["photo", "travel"], )"
        R"("new2": ["travel"], "new1": ["travel"]}})",
        1);
    // Setting replaces the tags of c, so photo is gone from file and its list gains nothing. The
    // order given, travel before work, is kept.
    row("a file's whole list set: each of its tags' lists gains it", kStart, Call::Set,
        "travel work", {"c"},
        R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b", "c"], )"
        R"("mark": {"work": ["a", "c"], "photo": [], "travel": ["b", "c"]}, )"
        R"("file": {"a": ["work"], "b": ["travel"], "c": ["travel", "work"]}})",
        1);
    // The files are given as b, a but are listed as a, b, the order of file. c carries photo too,
    // yet stays out of its list because it was not named.
    row("the editor adds to several files", kStart, Call::EditAdd, "photo", {"b", "a"},
        R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b"], )"
        R"("mark": {"work": ["a"], "photo": ["a", "b"], "travel": ["b"]}, )"
        R"("file": {"a": ["work", "photo"], "b": ["travel", "photo"], "c": ["photo"]}})",
        1);
    // "ghost" has no entry in file, and removing a tag from it must not create one there or in
    // file_all.
    row("the editor removes: a file it did not have stays out", kStart, Call::EditRemove, "photo",
        {"c", "ghost"},
        R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b", "c"], )"
        R"("mark": {"work": ["a"], "photo": [], "travel": ["b"]}, )"
        R"("file": {"a": ["work"], "b": ["travel"], "c": []}})",
        1);
    row("names with quotation marks, brackets, escapes and characters beyond the BMP",
        R"({"mark_all": ["q\"\\"], "file_all": ["a\"]b"], "mark": {"q\"\\": []}, )"
        R"("file": {"a\"]b": []}})",
        Call::Tag, QStringLiteral("q\"\\"),
        {QStringLiteral("x, \"y\": ["), QStringLiteral("a\"]b"),
         QStringLiteral("\u6807\u7b7e\U0001F600\t")},
        R"({"mark_all": ["q\"\\"], )"
        R"("file_all": ["a\"]b", "x, \"y\": [", "\u6807\u7b7e\ud83d\ude00\t"], )"
        R"("mark": {"q\"\\": ["a\"]b", "x, \"y\": [", "\u6807\u7b7e\ud83d\ude00\t"]}, )"
        R"("file": {"a\"]b": ["q\"\\"], "x, \"y\": [": ["q\"\\"], )"
        R"("\u6807\u7b7e\ud83d\ude00\t": ["q\"\\"]}})",
        1);
    // An x inside a nested array or as an object's key is not the file x, so x is still added to
    // both lists. y and z carry the tag already, but as x makes the call write, they are caught up
    // too: file_all gains z and t gains y, in the order of file.
    row("lists that hold other values and stand in another order",
        R"({"mark_all": ["t"], "file_all": [7, ["x"], "y"], "mark": {"t": [{"x": 1}, "z"]}, )"
        R"("file": {"y": ["t"], "z": ["t"]}})",
        Call::Tag, "t", {"x", "z", "y"},
        R"({"mark_all": ["t"], "file_all": [7, ["x"], "y", "z", "x"], )"
        R"("mark": {"t": [{"x": 1}, "z", "y", "x"]}, "file": {"y": ["t"], "z": ["t"], "x": ["t"]}})",
        1);
    // The replacement alters only the white space, so the data equals kStart and the result equals
    // that of the first row. The copy is needed because replace() works in place and kStart is
    // const.
    row("not in the written form: the whole database, written in it",
        QByteArray(kStart).replace(", ", ",\n  "), Call::Tag, "work", {"new.jpg"},
        R"({"mark_all": ["work", "photo", "travel"], "file_all": ["a", "b", "new.jpg"], )"
        R"("mark": {"work": ["a", "new.jpg"], "photo": [], "travel": ["b"]}, )"
        R"("file": {"a": ["work"], "b": ["travel"], "c": ["photo"], "new.jpg": ["work"]}})",
        1);
    // Chosen: a change that finds every file as asked writes nothing, and the
    // lists of c wait for the save.
    row("nothing changes: nothing is written", kStart, Call::Tag, "photo", {"c"}, kStart, 0);
    // "nope" is not in mark_all. The refusal throws nothing, so the row expects no error, only an
    // untouched file.
    row("a refused tag: nothing is written", kStart, Call::Tag, "nope", {"new.jpg"}, kStart, 0);
    // The editor keeps the command line's rule.
    row("the editor's change that alters nothing writes nothing", kStart, Call::EditAdd, "photo",
        {"c"}, kStart, 0);
    row("the editor refuses a tag that is not defined", kStart, Call::EditAdd, "gone", {"a"},
        kStart, 0);
    // The file a carries "gone", which mark_all no longer defines, and the list of work does not
    // name a yet.
    const QByteArray stale = R"({"mark_all": ["work"], "file_all": ["a"], "mark": {"work": []}, )"
                             R"("file": {"a": ["gone", "work"]}})";
    // An undefined tag can be removed as long as some named file carries it. The same write adds a
    // to the list of work, while b, unknown to file, gets no entry.
    row("a tag no longer defined is taken from the files that carry it", stale, Call::Untag,
        "gone", {"a", "b"},
        R"({"mark_all": ["work"], "file_all": ["a"], "mark": {"work": ["a"]}, )"
        R"("file": {"a": ["work"]}})",
        1);
    row("and refused when none carries it", stale, Call::EditRemove, "nope", {"a"}, stale, 0);
    // The error has to name both the key and the tag, so that a user can find the bad place in
    // data.json.
    fails("the tag's list in mark is no list",
          R"({"mark_all": ["work"], "file_all": [], "mark": {"work": 5}, "file": {}})", Call::Tag,
          "work", {"x"}, QStringLiteral("“mark”中，标签“work”对应的不是列表"));
    fails("no file_all", R"({"mark_all": ["work"], "mark": {"work": []}, "file": {}})", Call::Set,
          "work", {"x"}, QStringLiteral("file_all"));
}

void TestFileTags::listsFollowTheChange() {
    QFETCH(QByteArray, before);
    QFETCH(Call, call);
    QFETCH(QString, tag);
    QFETCH(QStringList, files);
    QFETCH(QByteArray, after);
    QFETCH(QString, failure);
    QFETCH(int, writes);
    const TestProgramFolder folder(before);
    TagStore store(folder.jsonPath());
#ifndef Q_OS_WIN
    // Declared before the counting rename is installed, so that no way out of the test can miss
    // the restoring.
    const RealCallsAfterwards restore;
    // The test function runs once for each row, and the counter would otherwise carry over from
    // the row before.
    renames = 0;
    posixFileCalls().rename = countedRename;
#endif

    QString failed;
    try {
        switch (call) {
        case Call::Set:
            // Set takes a single file, so only the first name is used; the rows for it give just
            // one.
            store.setFileTags(files.first(), tag.split(QLatin1Char(' ')));
            break;
        case Call::Tag:
            store.tagFiles(TagChange::Add, tag, files);
            break;
        case Call::Untag:
            store.tagFiles(TagChange::Remove, tag, files);
            break;
        case Call::EditAdd:
            store.editTagOfFiles(TagChange::Add, tag, files);
            break;
        case Call::EditRemove:
            store.editTagOfFiles(TagChange::Remove, tag, files);
            break;
        }
    } catch (const StoreError& error) {
        // Only kept here and judged below, so that the file is checked after a failure as well.
        // Any other type of exception is not caught and fails the test.
        failed = error.message();
    }
    // A row without an expected failure demands that no error came; otherwise the message must
    // contain the given text.
    QVERIFY2(failure.isEmpty() ? failed.isEmpty() : failed.contains(failure), qPrintable(failed));
    QCOMPARE(QString::fromUtf8(folder.readData()), QString::fromUtf8(after));
    QCOMPARE(folder.otherEntries(), QStringList());
#ifndef Q_OS_WIN
    // A count of 1 shows that file, file_all and mark changed together in one write. A count of 0
    // also rules out rewriting the same bytes, which the comparison of contents cannot see.
    QCOMPARE(renames, writes);
#else
    Q_UNUSED(writes); // Windows replaces the file by other calls
#endif
}

QTEST_GUILESS_MAIN(TestFileTags)
#include "tst_filetags.moc"
