// The store: the exact text form of data.json, reading and its failures,
// writing, and the two reshaping operations.

#include "apppaths.h"
#include "canonicaltext.h"
#include "datafilelock.h"
#include "derivedlists.h"
#include "entrychange.h"
#include "fastpaths.h"
#include "jsondata.h"
#include "jsontext.h"
#include "memberreader.h"
#include "nameindex.h"
#include "operations.h"
#include "pieceparse.h"
#include "startup.h"
#include "storeerror.h"
#include "testdata.h"
#include "wholetext.h"

#include <QFile>
#include <QProcess>
#include <QtTest>
#include <boost/json/parse.hpp>
#include <functional>

namespace {

// The names read, or "(none)" when the reader gave nothing.
QStringList textsOf(const std::optional<NameList>& read) {
    // A reader that declines gives no list, which differs from a list with no names: `{"file_all":
    // []}` must come out empty and `{"file_all": ["x", 1]}` as "(none)". The marker keeps the two
    // apart in a plain QStringList, so no test text here may itself be a list holding just
    // "(none)".
    if (!read)
        return {"(none)"};
    QStringList found;
    for (std::size_t i = 0; i < read->size(); ++i)
        found << read->text(i);
    return found;
}

// Comparisons go through the written text, not through Database values. That way member order,
// spacing, escapes and number forms count as differences too, which an equality of values could
// let pass.
QByteArray textOf(const Database& database) {
    return QByteArray::fromStdString(serialise(database));
}

// For literals in the tests only. boost::json::parse throws on malformed text, and that exception
// is not a StoreError, so the tests of broken files put their text in a file and go through the
// store's own readers instead.
Database parse(const char* text) {
    return boost::json::parse(text);
}

// One user action on data.json, as the windows make it: read, change and
// write under the lock.
void change(const std::function<void(Database&)>& operation) {
    // The path is asked for at each call, so a TestProgramFolder must be alive by then: its folder
    // is where the tests look for the result. The callback returns true even when the operation
    // did nothing, and the number and nesting tests need that. Their empty operation still makes a
    // full read and rewrite, turning `1E5` into `100000.0`.
    changeDataFile(appPaths().json_path, [&](Database& database) {
        operation(database);
        return true;
    });
}

} // namespace

// Qt Test runs the private slots one after another, and calls a slot ending in _data first to fill
// the rows that the slot of the same name fetches. A new test therefore needs its pair of names to
// match exactly. The tests that touch the disk make their own folder, so they don't depend on what
// an earlier slot left.
class TestJsonData : public QObject {
    Q_OBJECT

private slots:
    void emptyDatabaseIsExactly56Characters();
    void handEditedNumbers_data();
    void handEditedNumbers();
    void numbersAsPythonReadsThem_data();
    void numbersAsPythonReadsThem();
    void randomNumbersAsPythonReadsThem();
    void nestingUpToTheLimit_data();
    void nestingUpToTheLimit();
    void tooLargeIsRefused();
    void textForm_data();
    void textForm();
    void roundTripMatchesPython_data();
    void roundTripMatchesPython();
    void handEditedFileIsRewrittenInOneLine();
    void readFailures_data();
    void readFailures();
    void readingSomeMembers_data();
    void readingSomeMembers();
    void readingListTexts();
    void changingSomeEntries_data();
    void changingSomeEntries();
    void savingDerivedLists_data();
    void savingDerivedLists();
    void aFileCutShortWhileHeld();
    void aRepeatedNameIsFoundWhereverItStands_data();
    void aRepeatedNameIsFoundWhereverItStands();
    void refusesWhatIsNotAFile_data();
    void refusesWhatIsNotAFile();
    void writeFailureNamesThePath();
    void sortDataRebuildsMarkInPlace();
    void delMarkFailsWithoutChange_data();
    void delMarkFailsWithoutChange();
    void delMarkRemovesEmptiedAndEmptyFiles();
    void walkThroughTheFileLifecycle();
};

// The four empty members in the written spacing take 17 + 16 + 12 + 11 = 56 characters. The second
// comparison shows that the constant is already in the form the writer gives, so a file created
// from it isn't altered merely by being read and written back.
void TestJsonData::emptyDatabaseIsExactly56Characters() {
    const QByteArray empty(kEmptyDatabaseText);
    QCOMPARE(empty.size(), 56);
    QCOMPARE(textOf(parse(kEmptyDatabaseText)), empty);
}

// The inputs may be spelled in any legal JSON way, while the expectations are the one spelling the
// writer uses: a space after each comma and colon, and ASCII only. Where both columns are the
// same, the row shows that the form is left alone.
void TestJsonData::textForm_data() {
    QTest::addColumn<QByteArray>("input"); // any well-formed JSON
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("separators") << QByteArray(R"({"a":[ "x" ,"y" ],"b" : {"c":[]},"d":{}})")
                                << QByteArray(R"({"a": ["x", "y"], "b": {"c": []}, "d": {}})");
    QTest::newRow("non-ASCII escaped lowercase")
        << QByteArray("[\"\xe6\xa0\x87\xe7\xad\xbe\"]") << QByteArray(R"(["\u6807\u7b7e"])");
    QTest::newRow("above U+FFFF as a surrogate pair")
        << QByteArray("[\"\xf0\x9f\x98\x80\"]") << QByteArray(R"(["\ud83d\ude00"])");
    QTest::newRow("short escapes")
        << QByteArray(R"(["\"\\\b\f\n\r\t/"])") << QByteArray(R"(["\"\\\b\f\n\r\t/"])");
    // U+007F is ASCII, yet it is escaped as well: only the characters from space to tilde stand
    // for themselves, apart from the quote and the backslash.
    QTest::newRow("other control characters and DEL")
        << QByteArray(R"(["\u0000\u001f\u007f\u0080"])")
        << QByteArray(R"(["\u0000\u001f\u007f\u0080"])");
    QTest::newRow("escaped solidus is written plain")
        << QByteArray(R"(["a\/b"])") << QByteArray(R"(["a/b"])");
    QTest::newRow("commas, colons, quotes stay inside the string")
        << QByteArray(R"({"a, b: \"c\"": ["x,y", "k:v"]})")
        << QByteArray(R"({"a, b: \"c\"": ["x,y", "k:v"]})");
    QTest::newRow("full-width space")
        << QByteArray("[\"\xe3\x80\x80\"]") << QByteArray(R"(["\u3000"])");
    // The specials come after runs of different lengths, so a writer that copies several plain
    // bytes at a time meets them at varying places within such a step. The literal is broken after
    // `\x7f` because a C++ hex escape takes in all the hex digits that follow; joined up, it would
    // swallow `0123456`.
    QTest::newRow("long runs with specials at every offset")
        << QByteArray("[\"abcdefg\\\"hijklmnopq\\\\rstuvwxyz\x7f"
                      "0123456\\u001f89abcdef\xc3\xa9ghijk"
                      "lmn~~~~~~~~\"]")
        << QByteArray(
               R"(["abcdefg\"hijklmnopq\\rstuvwxyz\u007f0123456\u001f89abcdef\u00e9ghijklmn~~~~~~~~"])");
    // A number with a fraction or exponent stays a floating one: 1.0 doesn't become 1. The
    // exponent form starts at 1e16 and below 0.0001, with a sign and at least two digits, so
    // 0.00001 is written 1e-05 while 1e15 is written out in full.
    QTest::newRow("scalars carried along")
        << QByteArray(R"([1, -2, 1.0, 0.5, 1e100, 0.0001, 0.00001, 1e16, 1e15, true, false, null])")
        << QByteArray(
               R"([1, -2, 1.0, 0.5, 1e+100, 0.0001, 1e-05, 1e+16, 1000000000000000.0, true, false, null])");
}

void TestJsonData::textForm() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    const QByteArray ours = textOf(boost::json::parse(input.toStdString()));
    QCOMPARE(ours, expected);

    // The same text as Python's json.dumps with default options.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("in.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(input);
    file.close();
    const QByteArray python = pythonDumps(file.fileName());
    // By now the row has passed against its fixed expectation, so a machine without Python loses
    // only the second opinion.
    if (python.isEmpty())
        QSKIP("python3 is not available");
    QCOMPARE(ours, python);
}

void TestJsonData::roundTripMatchesPython_data() {
    QTest::addColumn<QString>("script"); // writes the input file to sys.argv[1]
    QTest::addColumn<bool>("generated"); // by the database generator beside the repository
    const QString makeDb = QStringLiteral(MAKE_DB_SCRIPT);
    // The list on the right is built before it is assigned, so the inner sys.argv[1] is still the
    // output path given by the test. Both %1 are filled by the one arg() call with the quoted
    // script path, and run_name makes the script act as if started from the command line.
    QTest::newRow("generated, 1,000 files")
        << QStringLiteral("import runpy,sys; sys.argv=[%1, '1000', '50', sys.argv[1]]; "
                          "runpy.run_path(%1, run_name='__main__')")
               .arg(QStringLiteral("'%1'").arg(makeDb))
        << true;
    // The backslashes are doubled for C++, so Python sees `\x01` and the like and makes the real
    // characters. The input is written with raw non-ASCII characters and over many indented lines,
    // as far from the store's own form as legal JSON goes. An empty name and an extra member with
    // mixed values are included.
    QTest::newRow("hand-made names")
        << QStringLiteral(
               "import json,sys\n"
               "names=['ctl\\x01\\x1f\\x7f', 'q\"uote', 'back\\\\slash', 'emoji\\U0001F600', "
               "'full\\u3000width', 'a, b', 'k: v', '\\u6807\\u7b7e', 'tab\\there', '']\n"
               "db={'mark_all': names, 'file_all': names, 'mark': {n: names for n in names}, "
               "'file': {n: [n] for n in names}, 'extra': {'n': [1, 2.5, None, True]}}\n"
               "open(sys.argv[1], 'w', encoding='utf-8').write(json.dumps(db, ensure_ascii=False, "
               "indent=2))\n")
        << false;
}

void TestJsonData::roundTripMatchesPython() {
    QFETCH(QString, script);
    QFETCH(bool, generated);
    if (generated && !QFile::exists(QStringLiteral(MAKE_DB_SCRIPT)))
        QSKIP("the database generator is not beside the repository");
    if (!pythonAvailable())
        QSKIP("python3 is not available");
    TestProgramFolder folder;
    runPython(script, {folder.jsonPath()});
    QVERIFY2(QFile::exists(folder.jsonPath()), "python3 did not write the input");
    // Python's version has to be taken before write_data replaces the file. Taken afterwards, it
    // would be made from our own output, and a value lost on the way would go unseen.
    const QByteArray python = pythonDumps(folder.jsonPath());
    QVERIFY(!python.isEmpty());

    Database database = JsonData::read_data();
    JsonData::write_data(serialise(database));
    QCOMPARE(folder.readData(), python);
    // Reading what we wrote and writing it again gives the same bytes.
    JsonData::write_data(serialise(JsonData::read_data()));
    QCOMPARE(folder.readData(), python);
}

void TestJsonData::handEditedFileIsRewrittenInOneLine() {
    TestProgramFolder folder;
    folder.writeData("{\n  \"mark_all\": [\"a\"],\n  \"note\": \"mine\",\r\n  \"file_all\": [],\n"
                     "  \"mark\": {\"a\": [\"x\"]},\n  \"file\": {\"x\": [\"\xe6\xa0\x87\"]}\n}\n");
    // Adding a tag rebuilds mark with empty lists, which is why the "x" under "a" is gone from the
    // expected text. The member note, which the store has no use for, keeps its value and its
    // place between the others.
    change([](Database& db) { QCOMPARE(addTag(db, QStringLiteral("b")), AddTagResult::Added); });
    QCOMPARE(folder.readData(),
             QByteArray(R"({"mark_all": ["a", "b"], "note": "mine", "file_all": [], )"
                        R"("mark": {"a": [], "b": []}, "file": {"x": ["\u6807"]}})"));
}

void TestJsonData::readFailures_data() {
    QTest::addColumn<QByteArray>("content"); // "<missing>": no file
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("messagePart");

    using K = StoreError::Kind;
    QTest::newRow("missing") << QByteArray("<missing>") << int(K::Missing) << "不存在";
    QTest::newRow("byte-order mark")
        << QByteArray("\xef\xbb\xbf{\"mark_all\": []}") << int(K::BadEncoding) << "BOM";
    // Columns count from 1: `{"mark_all": ["` takes 15 characters, so the bad byte is in column
    // 16.
    QTest::newRow("invalid UTF-8")
        << QByteArray("{\"mark_all\": [\"\xff\"]}") << int(K::BadEncoding) << "第 1 行第 16 列";
    // These two bytes would decode to a plain "/", which must be written in one byte. A decoder
    // that only checks the pattern of lead and following bytes would let them through.
    QTest::newRow("overlong UTF-8")
        << QByteArray("[\"\xc0\xaf\"]") << int(K::BadEncoding) << "UTF-8";
    // The file itself is plain ASCII here, so the encoding is right and it is the escape that
    // fails. The kind is therefore Malformed and not BadEncoding.
    QTest::newRow("lone surrogate escape")
        << QByteArray(R"(["\ud800"])") << int(K::Malformed) << "JSON";
    // The text stops after its second line break, so the place reported is the start of a third
    // line that holds nothing.
    QTest::newRow("truncated, with line and column")
        << QByteArray("{\n  \"mark_all\": [\n") << int(K::Malformed) << "第 3 行第 1 列";
    // The first comma, in column 9, is legal after the 1. It is the second one, in column 10, that
    // can't stand there.
    QTest::newRow("syntax error position")
        << QByteArray("{\"a\": [1,, 2]}") << int(K::Malformed) << "第 1 行第 10 列";
    QTest::newRow("empty file") << QByteArray("") << int(K::Malformed) << "JSON";
    QTest::newRow("trailing text") << QByteArray("{} x") << int(K::Malformed) << "多余";
}

void TestJsonData::refusesWhatIsNotAFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
#ifdef Q_OS_UNIX
    QTest::newRow("named pipe with no writer") << "pipe";
#endif
}

// A data.json that is a folder or a pipe is refused at once, by the reader and
// the writer alike: a pipe would block the program for ever.
void TestJsonData::refusesWhatIsNotAFile() {
    QFETCH(QString, kind);
    TestProgramFolder folder;
    // The pipe has no process at its other end, so merely opening it for reading in the ordinary
    // way would wait. The test thus shows by finishing at all that the kind of file is looked at
    // first.
    if (kind == QLatin1String("pipe"))
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {folder.jsonPath()}), 0);
    else
        QVERIFY(QDir().mkdir(folder.jsonPath()));
    const QString shown = QDir::toNativeSeparators(folder.jsonPath());
    try {
        JsonData::read_data();
        QFAIL("read_data read it");
    } catch (const StoreError& error) {
        QVERIFY2(error.message().contains(shown) &&
                     error.message().contains(QStringLiteral("不是普通文件")),
                 qPrintable(error.message()));
    }
    try {
        JsonData::write_data(kEmptyDatabaseText);
        QFAIL("write_data wrote it");
    } catch (const StoreError& error) {
        QCOMPARE(error.kind(), StoreError::Kind::WriteFailed);
        QVERIFY2(error.message().contains(shown), qPrintable(error.message()));
    }
    QVERIFY(!QFileInfo(folder.jsonPath()).isFile());
    // The writer must neither replace the folder or pipe nor leave a temporary file beside it.
    // Hidden entries are listed so that a leftover with a leading dot is seen, and QDir::System is
    // needed because Qt lists a pipe only with that filter.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"data.json"});
}

void TestJsonData::readFailures() {
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(QString, messagePart);
    TestProgramFolder folder;
    // With "<missing>" the folder is left as it was made, without a data.json.
    if (content != "<missing>")
        folder.writeData(content);
    QString fullReason;
    try {
        JsonData::read_data();
        QFAIL("read_data accepted the file");
    } catch (const StoreError& error) {
        QCOMPARE(int(error.kind()), kind);
        QVERIFY2(error.message().contains(messagePart), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(folder.jsonPath())),
                 qPrintable(error.message()));
        fullReason = error.message();
    }
    // Reading some members refuses the same texts for the same reason.
    try {
        // The partial reader must refuse a fault anywhere in the text, not just inside the members
        // asked for. Otherwise a command that reads a part would work on a file that the next full
        // read rejects. The messages are compared whole, position and path included.
        readMembers(folder.jsonPath(), {"mark_all"});
        QFAIL("readMembers accepted the file");
    } catch (const StoreError& error) {
        QCOMPARE(int(error.kind()), kind);
        QCOMPARE(error.message(), fullReason);
    }
    // Reading a broken file must leave it as it is, for its owner to mend.
    if (content != "<missing>")
        QCOMPARE(folder.readData(), content);
}

// What reading some members gives: the full read's result without the other
// members, repeated names and order included.
// With `fileName`, of `file` (when an object) only that entry.
Database wantedPart(const Database& full, const std::vector<std::string>& wanted,
                    const char* fileName = nullptr) {
    // Without members there is nothing to pick from, so the value is given back whole. The row
    // "not an object: kept whole" relies on this.
    if (!full.is_object())
        return full;
    // The loop goes over the members of the full read, so the part has the file's order and not
    // that of `wanted`. Repeated names were already merged by that read, which is what the partial
    // reader has to reproduce.
    boost::json::object part;
    for (const auto& member : full.get_object()) {
        if (std::find(wanted.begin(), wanted.end(), std::string(member.key())) == wanted.end())
            continue;
        // Only an object can be narrowed to one entry; a "file" that is a list falls through and
        // is copied whole. With "x" asked for, `{"x": ["a"], "y": []}` becomes `{"x": ["a"]}`, and
        // when there is no "x" the member stays as an empty object rather than vanishing.
        if (fileName && member.key() == "file" && member.value().is_object()) {
            boost::json::object entry;
            if (const auto* tags = member.value().get_object().if_contains(fileName))
                entry.emplace(fileName, *tags);
            part.emplace(member.key(), std::move(entry));
        } else {
            part.emplace(member.key(), member.value());
        }
    }
    return part;
}

void TestJsonData::readingSomeMembers_data() {
    QTest::addColumn<QByteArray>("content");
    // A piece is read at a time: names and texts that straddle a piece's end
    // must come out whole.
    const int piece = int(kReadingPiece);
    const QByteArray opening = R"({"pad": ")";
    // The opening is counted out of the padding, so the padding ends 6 bytes before the piece
    // does. The bytes `", "ma` then fill the piece, and `rk_all"` begins the next one: a name the
    // reader must put together from two pieces.
    const QByteArray keyAcross = opening + QByteArray(piece - opening.size() - 6, 'x') +
                                 R"(", "mark_all": ["a"], "file": {"x": ["a"]}})";
    // The 17 bytes before the run of y's plus a whole piece of them put the end of the first text
    // into the second piece. The text also starts with a comma and a space, which must not be
    // taken for a separator.
    const QByteArray textAcross = R"({"mark_all": [", )" + QByteArray(piece, 'y') +
                                  R"(", "\u6807\ud83d\ude00"], "file": {}})";
    QTest::newRow("usual") << QByteArray(
        R"({"mark_all": ["a", "b"], "file_all": ["x"], "mark": {"a": ["x"], "b": []}, )"
        R"("file": {"x": ["a", "\u6807"], "y": []}})");
    QTest::newRow("others of every kind") << QByteArray(
        R"({"note": {"deep": [[{"k": 1}], -2, 3.5, 18446744073709551615, true, null]}, )"
        R"("mark_all": ["a"], "n": 7, "file": {"x": [1, 2.5e3, false, null, {"k": "v"}]}})");
    // The expected part is `{"file": {"new": ["a"]}, "mark_all": ["a"]}`. A reader that keeps the
    // first value, or moves the member to where the last one stood, fails here.
    QTest::newRow("a wanted member twice: the last, at the first's place")
        << QByteArray(R"({"file": {"old": []}, "mark_all": ["a"], "file": {"new": ["a"]}})");
    QTest::newRow("a repeated name inside a member")
        << QByteArray(R"({"file": {"x": ["a"], "y": [], "x": ["b"]}, "mark_all": []})");
    QTest::newRow("file not an object")
        << QByteArray(R"({"file": [{"x": ["a"]}, "x"], "mark_all": [{"x": 1}]})");
    // "xx" is read as "x" and "x" there.
    const QByteArray beforeName = R"(", "file": {"y": [], "x": ["a", {"x": []}], ")";
    // The lengths add up to piece - 1 before the name, so one x is the last byte of the first
    // piece and the other is the first byte of the next. Asked for "x", the reader must not take
    // either half for the whole name. The `{"x": []}` inside the list of the real "x" isn't an
    // entry of file either.
    QTest::newRow("one file's name across a piece's end")
        << opening + QByteArray(piece - 1 - opening.size() - beforeName.size(), 'x') + beforeName +
               R"(xx": ["b"]}, "mark_all": []})";
    QTest::newRow("no wanted member") << QByteArray(R"({"mark": {}, "file_all": []})");
    QTest::newRow("not an object: kept whole") << QByteArray(R"([{"mark_all": 1}, "file"])");
    QTest::newRow("a name across a piece's end") << keyAcross;
    QTest::newRow("a text across a piece's end") << textAcross;
}

void TestJsonData::readingSomeMembers() {
    QFETCH(QByteArray, content);
    TestProgramFolder folder(content);
    // The full read is the measure: the partial reads below are compared with what is cut out of
    // it, not with literals.
    const Database full = JsonData::read_file(folder.jsonPath());
    QCOMPARE(textOf(readMembers(folder.jsonPath(), {"mark_all", "file"})),
             textOf(wantedPart(full, {"mark_all", "file"})));
    QCOMPARE(textOf(readMembers(folder.jsonPath(), {"mark"})), textOf(wantedPart(full, {"mark"})));
    // The last argument narrows file to the entry "x", while mark_all must still come complete.
    QCOMPARE(textOf(readMembers(folder.jsonPath(), {"mark_all", "file"}, {"file", {"x"}})),
             textOf(wantedPart(full, {"mark_all", "file"}, "x")));
}

void TestJsonData::readingListTexts() {
    if (!fastPathsOn())
        QSKIP("a reader of one member as it stands: off with the fast paths");
    const auto texts = [](const QByteArray& text) {
        const TestProgramFolder folder(text);
        return textsOf(readListTexts(folder.jsonPath(), "file_all"));
    };
    // The list comes as it stands in the file, with its order and its repeated "b" kept.
    QCOMPARE(texts(R"({"file_all": ["b", "a", "b"], "file": {"x": ["y"]}})"),
             (QStringList{"b", "a", "b"}));
    // The last list of that name counts, as in a full read. The one named "y" between them must
    // not get mixed in.
    QCOMPARE(texts(R"({"file_all": ["x"], "y": ["z"], "file_all": ["\u6807"]})"),
             (QStringList{QStringLiteral("\u6807")}));
    QCOMPARE(texts(R"({"file_all": []})"), QStringList());
    // In these texts file_all is absent at the top level, isn't a list, or holds something other
    // than texts. The reader must then give nothing rather than the names it could make out: for
    // `["x", 1]`, a list of just "x" would hide the failure that the full read reports. In the row
    // with two file_all members, the usable first one doesn't count.
    for (const char* odd : {R"({"file_all": ["x", 1]})", R"({"file_all": ["x", ["y"]]})",
                            R"({"file_all": ["x", {"y": "z"}]})", R"({"file_all": {"x": []}})",
                            R"({"file_all": ["x"], "file_all": "y"})", R"({"mark_all": ["x"]})",
                            R"({"a": {"file_all": ["x"]}})", R"(["x"])"})
        QVERIFY2(texts(odd) == QStringList{"(none)"}, odd);

    // What it leaves to the full read is told as the full read tells it.
    const TestProgramFolder folder(R"({"file_all": ["x", 1]})");
    // Both start with the same words for "no failure", so the comparison at the end would hold if
    // neither call threw. The last check rules that out.
    QString partial = "(no failure)";
    QString full = "(no failure)";
    try {
        recordedFileNamesOfFile(folder.jsonPath());
    } catch (const StoreError& error) {
        partial = error.message();
    }
    try {
        recordedFileNames(JsonData::read_file(folder.jsonPath()));
    } catch (const StoreError& error) {
        full = error.message();
    }
    QCOMPARE(partial, full);
    QVERIFY(full != "(no failure)");
}

void TestJsonData::changingSomeEntries_data() {
    QTest::addColumn<QByteArray>("content");
    // This is true when the text is byte for byte as the store writes it and its file member is an
    // object. Only then may entries be changed in place. A row with false must still give the
    // right result, by way of the whole database.
    QTest::addColumn<bool>("asWritten"); // changed in the text itself
    const QByteArray usual =
        R"({"mark_all": ["a", "b"], "file_all": ["x"], )"
        R"("mark": {"a": ["x"], "b": []}, "file": {"x": ["a"], "y": ["b", "a"]}})";
    QTest::newRow("as written") << usual << true;
    QTest::newRow("escapes of every kind")
        << QByteArray(R"({"mark_all": ["a", "b", "\u6807", "q\"\\\b\f\n\r\t\u0001\u007f"], )"
                      R"("file": {"\ud83d\ude00 x": ["\u6807"], "x": [], )"
                      R"("y": [1, -20, true, null, {}]}, "n": 0})")
        << true;
    QTest::newRow("long names")
        << QByteArray(
               R"({"mark_all": ["a", "b"], "file": {"IMG_20240101_123456 (copy).jpg": ["a"], )"
               R"("x": ["b"], "a rather long name\twith a tab and \u6807 in it": []}})")
        << true;
    QTest::newRow("a raw control character among plain ones")
        << QByteArray("{\"mark_all\": [\"a\", \"b\"], \"file\": {\"abcdefgh\x01"
                      "ijklmnopq\": [], \"x\": []}}")
        << false;
    QTest::newRow("a raw DEL among plain ones")
        << QByteArray("{\"mark_all\": [\"a\", \"b\"], \"file\": {\"abcdefgh\x7f"
                      "ijklmnopq\": [], \"x\": []}}")
        << false;
    QTest::newRow("no file yet, no mark_all") << QByteArray(R"({"file": {}})") << true;
    // Nothing here has to agree: file_all and mark hold values that aren't names, and "c" is used
    // without being in mark_all. The form of the text is still exact, so the change is made in
    // place, and the odd values must come through as they are.
    QTest::newRow("lists out of order, holding other values")
        << QByteArray(R"({"mark_all": ["a", "b"], "file_all": [["x"], "y", 3, "n1"], )"
                      R"("mark": {"b": ["n1", {"k": "x"}, "y"], "a": [], "c": ["x"]}, )"
                      R"("file": {"y": ["b", "a", "c"], "x": ["a", "a"], "n1": [null]}})")
        << true;
    QTest::newRow("a tag's list in mark no list")
        << QByteArray(R"({"mark_all": ["a", "b"], "file_all": [], "mark": {"a": 5, "b": []}, )"
                      R"("file": {"x": ["b"]}})")
        << true;
    QTest::newRow("mark no object")
        << QByteArray(R"({"mark_all": ["a", "b"], "file_all": [], "mark": [], "file": {}})")
        << true;
    QTest::newRow("spaced by hand") << QByteArray(usual).replace(", ", ",\n  ") << false;
    QTest::newRow("characters not escaped")
        << QByteArray("{\"mark_all\": [\"a\", \"b\"], \"file\": {\"\xe6\xa0\x87\": [\"a\"], "
                      "\"x\": []}}")
        << false;
    QTest::newRow("upper-case escape")
        << QByteArray(R"({"mark_all": ["a", "b"], "file": {"\u00E9": [], "x": []}})") << false;
    QTest::newRow("needless escapes")
        << QByteArray(R"({"mark_all": ["\u0061", "b", "\/"], "file": {"x": []}})") << false;
    // A full read keeps one entry of the two, so an edit in place that leaves both would give
    // other bytes than the change of the whole database.
    QTest::newRow("a name twice in file")
        << QByteArray(R"({"mark_all": ["a", "b"], "file": {"x": ["a"], "y": [], "x": []}})")
        << false;
    // Many names are checked through a table, not one by one.
    QByteArray many = R"({"mark_all": ["a", "b"], "file": {"x": ["a"])";
    for (int i = 0; i < 40; ++i)
        many += ", \"n" + QByteArray::number(i) + "\": []";
    QTest::newRow("many names, all different") << many + "}}" << true;
    QTest::newRow("many names, one twice far apart") << many + R"(, "x": []}})" << false;
    // Some megabytes, with something to see at the middle and at the end.
    const auto large = [](const QByteArray& atHalf, const QByteArray& atEnd) {
        // The 40,000 entries of some 33 bytes each come to about 1.3 MB. atHalf goes in just
        // before entry 20000 and atEnd after the last one. The entry "x" stands first and "after"
        // behind file, so there is something on either side of the entries.
        QByteArray text = R"({"mark_all": ["a", "b"], "file": {"x": ["a"])";
        for (int i = 0; i < 40000; ++i) {
            if (i == 20000)
                text += atHalf;
            text += ", \"file number " + QByteArray::number(i) + "\": [\"a\", \"b\"]";
        }
        return text + atEnd + R"(}, "after": ["a"]})";
    };
    QTest::newRow("large, as written") << large("", "") << true;
    QTest::newRow("large, with the lists after file")
        << large("", "").replace(R"("after": ["a"])",
                                 R"("file_all": ["file number 39999", "x"], )"
                                 R"("mark": {"b": ["file number 30000"], "a": []})")
        << true;
    // The names contain brackets, commas and escaped quotes, so their bytes look much like the end
    // of one entry and the start of the next. Someone who starts reading in the middle of the text
    // can tell them apart only by heeding the backslashes.
    QTest::newRow("large, names with the bytes of an entry's end at the middle")
        << large(R"(, "x], \"y\": [\"": ["a"], "q\"], \"": [])", "") << true;
    QTest::newRow("large, an upper-case escape near the end")
        << large("", R"(, "\u00E9": [])") << false;
    // Neither half repeats a name within itself. Checking the halves separately isn't enough;
    // their names must be compared with each other too.
    QTest::newRow("large, a name in both halves")
        << large(R"(, "twice": [])", R"(, "twice": [])") << false;
    QTest::newRow("large, the first name again at the end") << large("", R"(, "x": [])") << false;
    QTest::newRow("large, the last name again just after it")
        << large("", R"(, "file number 39999": [])") << false;
    QTest::newRow("a name twice in a list's object")
        << QByteArray(R"({"mark_all": ["a", "b"], "file": {"x": [{"k": 1, "k": 2}]}})") << false;
    // One number in another form is enough to rule out the text as written: 1e2, for one, would be
    // written 100.0.
    QTest::newRow("numbers written otherwise")
        << QByteArray(R"({"mark_all": ["a", "b"], )"
                      R"("file": {"x": [1.5, -0, 1e2, 12345678901234567890]}})")
        << false;
    QTest::newRow("file not an object")
        << QByteArray(R"({"mark_all": ["a", "b"], "file": []})") << false;
    QTest::newRow("a lone surrogate")
        << QByteArray(R"({"mark_all": ["\ud800"], "file": {}})") << false;
    QTest::newRow("a lone low surrogate")
        << QByteArray(R"({"mark_all": ["\u6807\udc00"], "file": {}})") << false;
    QTest::newRow("a high surrogate before another character")
        << QByteArray(R"({"mark_all": ["\ud83d\u6807"], "file": {}})") << false;
    QTest::newRow("an escape for a character with a short form")
        << QByteArray(R"({"mark_all": ["\u6807\u000a"], "file": {}})") << false;
    // The wrong shape doesn't matter to the form: the text is as the store writes it. What the
    // change then makes of `"x": "a"`, a result or a failure, must be the same both ways.
    QTest::newRow("a tag list that is no list")
        << QByteArray(R"({"mark_all": ["a", "b"], "file": {"x": "a"}})") << true;
}

// Changing some files' entries in the text gives the bytes, or the failure,
// of a change of the whole database.
void TestJsonData::changingSomeEntries() {
    QFETCH(QByteArray, content);
    QFETCH(bool, asWritten);
    // With the fast paths off no text is taken as written: the rest compares
    // the whole path with itself.
    const auto layout = scanCanonical(content.toStdString(), "file", 100);
    // Equal results alone prove little, because the in-text way may fall back to the whole
    // database. This line makes sure that the rows marked true really can be edited in place and
    // the others can't.
    QCOMPARE(layout && layout->hasEntries, asWritten && fastPathsOn());

    // `names` are the files announced to the in-text way before the change runs, and `change` is
    // run on the Database it hands over. The return value says whether there is something to
    // write: with false the file must keep its bytes.
    struct Change {
        const char* what;
        QStringList names;
        std::function<bool(Database&)> change;
    };
    const QString newName = QStringLiteral("new \u6807\U0001F600.txt");
    const Change changes[] = {
        {"set one",
         {"x"},
         [](Database& db) {
             setFileTags(db, "x", {"b"});
             return true;
         }},
        {"set a new one",
         {newName},
         [&](Database& db) {
             setFileTags(db, newName, {"a", "b"});
             return true;
         }},
        {"tag several",
         {"y", "n1", "x", "n2", "y"},
         [](Database& db) {
             return addTagToFiles(db, "a", {"y", "n1", "x", "n2", "y"}) > 0;
         }},
        {"untag",
         {"x", "y"},
         [](Database& db) {
             return removeTagFromFiles(db, "a", {"x", "y"}) > 0;
         }},
        {"set two far in",
         {"file number 30000", "file number 39999"},
         [](Database& db) {
             setFileTags(db, "file number 30000", {"b"});
             setFileTags(db, "file number 39999", {});
             return true;
         }},
        {"read tags, write nothing", {"x"}, [](Database& db) { return tagNames(db).isEmpty(); }},
        {"beyond the entries",
         {"x"},
         [](Database& db) {
             // Emptying the tags of "x" stays within the entries, but sort_data rebuilds mark,
             // which lies outside them. The in-text way has to notice this and not write back the
             // entry alone.
             setFileTags(db, "x", {});
             JsonData::sort_data(db);
             return true;
         }},
        {"another file than named",
         {"x"},
         [](Database& db) {
             // Only "x" was announced, yet "z" is set. The entry must neither get lost nor be
             // added beside a "z" that is already in the file.
             setFileTags(db, "z", {"a"});
             return true;
         }},
    };
    // Each as it stands, and with what it adds to file_all and mark.
    const DerivedLists ways[] = {DerivedLists::Left, DerivedLists::Extended};
    for (const DerivedLists derived : ways)
        for (const Change& change : changes) {
            // Both ways start from a fresh folder with the same bytes. Whatever happens is turned
            // into one text, the bytes written or the failure, so a single comparison covers
            // success and refusal alike.
            const auto outcome = [&](bool inText) {
                TestProgramFolder folder(content);
                QByteArray result;
                try {
                    if (inText)
                        changeFileEntries(folder.jsonPath(), change.names, change.change, false,
                                          derived);
                    else if (derived == DerivedLists::Left)
                        changeDataFile(folder.jsonPath(), change.change);
                    else
                        changeDataFile(folder.jsonPath(), [&](Database& db) {
                            // This is the whole-database counterpart of DerivedLists::Extended:
                            // the same change, with the same names announced for file_all and
                            // mark.
                            return changeWithDerivedLists(db, change.names, change.change);
                        });
                    result = folder.readData();
                } catch (const StoreError& error) {
                    const QString shownPath = QDir::toNativeSeparators(folder.jsonPath());
                    // The two runs have different folders, so the path is taken out of the message
                    // before the messages are compared.
                    result = "failed: " +
                             QString(error.message()).replace(shownPath, "data.json").toUtf8();
                }
                // A temporary file left behind becomes part of the outcome, so it shows up when
                // only one of the two ways leaves it.
                if (!folder.otherEntries().isEmpty())
                    result += " and left " + folder.otherEntries().join(' ').toUtf8();
                return result;
            };
            const QByteArray inText = outcome(true);
            const QByteArray whole = outcome(false);
            QVERIFY2(inText == whole,
                     qPrintable(QStringLiteral("%1%2:\n%3\n%4")
                                    .arg(change.what,
                                         derived == DerivedLists::Extended ? " with the lists" : "",
                                         QString::fromUtf8(inText), QString::fromUtf8(whole))));
        }
}

void TestJsonData::savingDerivedLists_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asWritten");
    const auto row = [](const char* name, const QByteArray& content, bool asWritten) {
        QTest::newRow(name) << content << asWritten;
    };
    // "f1" has a tag twice and a tag that isn't in mark, and "f3" has no tag. "old" is in the
    // lists although file doesn't know it. The rows give no expected text: the save of the whole
    // database decides each case.
    row("gains in both",
        R"({"mark_all": ["a", "b"], "file_all": ["old", "f1"], )"
        R"("mark": {"a": ["old"], "b": ["f2"]}, )"
        R"("file": {"f1": ["a", "ghost", "a"], "f2": ["b", "a"], "f3": []}})",
        true);
    row("up to date",
        R"({"mark_all": ["a"], "file_all": ["x"], "mark": {"a": ["x"]}, )"
        R"("file": {"x": ["a"]}})",
        true);
    row("empty lists gain",
        R"({"mark_all": [], "file_all": [], "mark": {"t": [], "u": []}, )"
        R"("file": {"s": ["t"], "a longer name.txt": ["u", "t"]}})",
        true);
    row("nothing at all", R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})", true);
    // The lists name the files in another order than file does, with a number and an unknown name
    // in between. Walking the list and the entries side by side would therefore miss names that
    // are already there and add them twice.
    row("lists against the order of file",
        R"({"file_all": ["z", 7, "x"], "mark": {"a": ["z", "x"], "b": ["y", "gone", 3, "x"]}, )"
        R"("file": {"x": ["a", "b"], "y": ["a", "b"], "z": ["a", "b"]}})",
        true);
    row("a name again after a later one",
        R"({"file_all": ["x", "y", "z"], "mark": {"a": ["y", "x", "y"]}, )"
        R"("file": {"x": ["a"], "y": ["a"], "z": ["a"]}})",
        true);
    // The "x" inside `[1, "x"]` or `{"k": "x"}` is part of a value and doesn't make "x" a name of
    // the list, unlike the plain "x" at the end. The search for names has to look at the top level
    // of the list only.
    row("values that are no names among the names",
        R"({"file_all": [[1, "x"], {"k": "x", "l": [true, null]}, "x"], )"
        R"("mark": {"a": [["y"], "y"], "n": 5}, "file": {"x": ["a"], "y": ["a"], "z": "a"}})",
        true);
    // The names and the member after file contain `"]` and `]}`, the bytes that close a list or an
    // object. Where a list ends can be told only with strings and their escapes taken into
    // account.
    row("escapes of every kind",
        R"({"file_all": ["\u6807"], "mark": {"\u6807": [], "q\"\\\n": ["\ud83d\ude00 x"]}, )"
        R"("file": {"\u6807": ["\u6807"], "\ud83d\ude00 x": ["q\"\\\n", "\u6807"], )"
        R"("a\"]b": ["\u6807"]}, "after": [{"x": "]}"}]})",
        true);
    QByteArray many = R"({"file_all": [], "mark": {"t": ["n3"]}, "file": {"x": ["t"])";
    for (int i = 0; i < 40; ++i)
        many += ", \"n" + QByteArray::number(i) + "\": [\"t\"]";
    row("many files", many + "}}", true);
    // Megabytes of files first: their names are read again after the text
    // before the lists has been written and let go.
    QByteArray filesFirst = R"({"file": {"x": ["t"])";
    for (int i = 0; i < 100000; ++i)
        filesFirst += ", \"file number " + QByteArray::number(i) + "\": [\"t\"]";
    row("the lists after megabytes of files",
        filesFirst + R"(}, "file_all": ["x"], "mark": {"t": ["file number 5"]}})", true);
    row("spaced by hand", R"({"file_all": [],  "mark": {"a": []}, "file": {"x": ["a"]}})", false);
    // From here on, the lists are missing or have the wrong shape. Where the text is still as
    // written, the in-text way gets as far as looking at them, and it must then end exactly as the
    // whole save does, with the same bytes or the same message.
    row("a used tag that is no list", R"({"file_all": [], "mark": {"z": 5}, "file": {"f": ["z"]}})",
        true);
    row("a tag that is no text", R"({"file_all": [], "mark": {"a": []}, "file": {"f": [["a"]]}})",
        true);
    row("no file_all", R"({"mark": {"a": []}, "file": {"f": ["a"]}})", true);
    row("file_all no list", R"({"file_all": {}, "mark": {"a": []}, "file": {"f": ["a"]}})", true);
    row("no mark", R"({"file_all": [], "file": {"f": ["a"]}})", true);
    row("mark no object", R"({"file_all": [], "mark": [], "file": {"f": ["a"]}})", true);
    row("file no object", R"({"file_all": [], "mark": {}, "file": []})", false);
}

// The folder window's save made in the text gives the bytes, or the failure,
// of the save of the whole database.
void TestJsonData::savingDerivedLists() {
    QFETCH(QByteArray, content);
    QFETCH(bool, asWritten);
    // With the fast paths off no text is taken as written: the rest compares
    // the whole path with itself.
    const auto layout = scanCanonical(content.toStdString(), "file", 100);
    QCOMPARE(layout && layout->hasEntries, asWritten && fastPathsOn());

    const auto outcome = [&](bool inText) {
        TestProgramFolder folder(content);
        QByteArray result;
        try {
            if (inText) {
                // For the in-text way the test takes the lock itself, and the scope holds it until
                // the update has finished. The call to changeDataFile below needs none from here.
                const DataFileLock lock(folder.jsonPath());
                updateDerivedListsOfFile(folder.jsonPath());
            }
            else
                changeDataFile(folder.jsonPath(), [](Database& db) {
                    updateDerivedLists(db);
                    return true;
                });
            result = folder.readData();
        } catch (const StoreError& error) {
            const QString shownPath = QDir::toNativeSeparators(folder.jsonPath());
            result = "failed: " + QString(error.message()).replace(shownPath, "data.json").toUtf8();
        }
        if (!folder.otherEntries().isEmpty())
            result += " and left " + folder.otherEntries().join(' ').toUtf8();
        return result;
    };
    const QByteArray inText = outcome(true);
    const QByteArray whole = outcome(false);
    QCOMPARE(inText, whole);
}

// Many names are checked in groups by their hashes: a repeat is found in
// whichever group it falls, and at whatever distance.
void TestJsonData::aRepeatedNameIsFoundWhereverItStands_data() {
    // The rows differ only in how many names there are. The step in the test is count / 40, so a
    // count below 40 would make it zero and the loop endless.
    QTest::addColumn<int>("count");
    QTest::newRow("a few, in two groups") << 40;
    QTest::newRow("in four groups") << 16000;
    QTest::newRow("in sixteen groups") << 40000;
}

void TestJsonData::aRepeatedNameIsFoundWhereverItStands() {
    QFETCH(int, count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("file number " + std::to_string(i) + ".jpg");
    // The lambda looks at `names` anew at each call, so it sees the repeat planted below. The
    // views it hands out point into the strings and need to last only until allDistinct returns.
    const auto distinct = [&] {
        return NameIndex::allDistinct(names.size(),
                                      [&](std::size_t i) { return std::string_view(names[i]); });
    };
    QVERIFY(distinct());
    for (int first = 0; first < count; first += count / 40) {
        // The repeat is put right after the first name, half the list away, and at the very end.
        // The remainder wraps round: with 40 names and first 39, the next is 0 and the one half
        // way on is 19.
        for (const int second : {(first + 1) % count, (first + count / 2) % count, count - 1}) {
            // At the last name the third choice is that name itself. Copying it onto itself makes
            // no repeat, and the check below would fail wrongly.
            if (second == first)
                continue;
            const std::string kept = names[second];
            names[second] = names[first];
            QVERIFY2(!distinct(), qPrintable(QStringLiteral("%1 and %2").arg(first).arg(second)));
            // The name is put back before the next round. Otherwise the old repeat would be found
            // again and hide that a new one was missed.
            names[second] = kept;
        }
    }
}

// Another program may cut data.json short while a change holds its bytes.
// Those bytes are then not trusted: the change is made on what the file holds
// now, or on all of the bytes as they were, never on what vanished.
void TestJsonData::aFileCutShortWhileHeld() {
    // Some pages long, so that the cut leaves whole pages with nothing behind.
    QByteArray content = R"({"mark_all": ["a", "b"], "file": {"x": ["a"])";
    // The entries come to about 134 kB, over thirty pages of 4 KiB, while the text that replaces
    // them fits in one.
    for (int i = 0; i < 5000; ++i)
        content += ", \"file number " + QByteArray::number(i) + "\": [\"a\"]";
    content += "}}";
    // It has no "x", so the two permitted results differ clearly. The change made on this text
    // adds "x" after "y", and the change made on the long one alters its first entry.
    const QByteArray shorter = R"({"mark_all": ["a", "b"], "file": {"y": ["b"]}})";
    const auto cutShort = [&](const QString& path) {
        QFile file(path); // in place, as an editor may save
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(shorter), shorter.size());
    };

    {
        TestProgramFolder folder(content);
        const WholeText whole(folder.jsonPath());
        QCOMPARE(whole.text(), std::string_view(content.constData(), content.size()));
        cutShort(folder.jsonPath());
        // Each byte is read through to the end, and the volatile target keeps the compiler from
        // dropping the loop. If the text were a mapping of the file, touching a page that is no
        // longer backed would end the program here.
        volatile char last = 0;
        for (const char c : whole.text()) // to the end, without harm
            last = c;
        Q_UNUSED(last);
        // Either of two outcomes will do: the holder reports that its bytes can't be relied on, or
        // it still has the original ones. Changed bytes passed off as intact are the one thing
        // that is ruled out.
        QVERIFY(!whole.intact() ||
                whole.text() == std::string_view(content.constData(), content.size()));
    }

    const auto setX = [](Database& db) {
        setFileTags(db, "x", {"b"});
        return true;
    };
    const auto wholeChangeOf = [&](const QByteArray& before) {
        TestProgramFolder folder(before);
        changeDataFile(folder.jsonPath(), setX);
        return folder.readData();
    };
    TestProgramFolder folder(content);
    bool cut = false;
    changeFileEntries(folder.jsonPath(), {"x"}, [&](Database& db) {
        // The file is cut from inside the change, when its bytes have been read but nothing has
        // been written. The flag is there because the callback may be run again on what the file
        // holds by then, and that second run must find the file left alone.
        if (!cut)
            cutShort(folder.jsonPath());
        cut = true;
        return setX(db);
    });
    const QByteArray result = folder.readData();
    // The result must equal the whole change of one text or of the other. A mixture, such as new
    // entries with a tail of the old text, matches neither. The message is cut to 200 bytes
    // because the long text would flood the log.
    QVERIFY2(result == wholeChangeOf(shorter) || result == wholeChangeOf(content),
             result.left(200).constData());
}

void TestJsonData::writeFailureNamesThePath() {
    TestProgramFolder folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("data.json"))); // cannot be a file
    try {
        JsonData::write_data(kEmptyDatabaseText);
        QFAIL("write_data wrote over a folder");
    } catch (const StoreError& error) {
        QCOMPARE(error.kind(), StoreError::Kind::WriteFailed);
        QVERIFY(error.message().contains(QDir::toNativeSeparators(folder.jsonPath())));
    }
    QVERIFY(QFileInfo(folder.jsonPath()).isDir());
}

void TestJsonData::sortDataRebuildsMarkInPlace() {
    // The member mark keeps its place at the front, while its content is made anew from mark_all:
    // "old" and its file go, and the second "b" adds nothing because an object holds a name once.
    Database inPlace = parse(R"({"mark": {"old": ["f"]}, "mark_all": ["b", "a", "b"], "z": 1})");
    JsonData::sort_data(inPlace);
    QCOMPARE(textOf(inPlace),
             QByteArray(R"({"mark": {"b": [], "a": []}, "mark_all": ["b", "a", "b"], "z": 1})"));

    // Where there was no mark, it is added at the end, behind the members already there.
    Database absent = parse(R"({"mark_all": ["t"], "file": {}})");
    JsonData::sort_data(absent);
    QCOMPARE(textOf(absent), QByteArray(R"({"mark_all": ["t"], "file": {}, "mark": {"t": []}})"));

    // Without mark_all there is nothing to build from, and that is a failure rather than an empty
    // mark.
    Database noTags = parse(R"({"mark": {}})");
    QVERIFY_EXCEPTION_THROWN(JsonData::sort_data(noTags), StoreError);
}

void TestJsonData::delMarkFailsWithoutChange_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("database");
    // "x" and "X" are two tags, and names are compared exactly: neither a trailing space nor an
    // unknown name may hit a near match.
    const QByteArray db =
        R"({"mark_all": ["x", "X"], "file_all": [], "mark": {"x": [], "X": []}, "file": {"f": ["x"]}})";
    QTest::newRow("empty name") << QString() << db;
    QTest::newRow("unknown name") << QStringLiteral("y") << db;
    QTest::newRow("trailing space") << QStringLiteral("x ") << db;
    // The tag is in mark_all and even in use, yet it is refused because mark lacks it. The check
    // has to come before the first removal, or mark_all would have lost the tag already.
    QTest::newRow("in mark_all but not in mark")
        << QStringLiteral("x")
        << QByteArray(R"({"mark_all": ["x"], "file_all": [], "mark": {}, "file": {"f": ["x"]}})");
}

void TestJsonData::delMarkFailsWithoutChange() {
    QFETCH(QString, name);
    QFETCH(QByteArray, database);
    TestProgramFolder folder;
    folder.writeData(database);
    try {
        // The exception leaves through changeDataFile, so nothing gets written. The comparison of
        // the file at the end depends on that.
        change([&](Database& db) { JsonData::del_mark(name, db); });
        QFAIL("del_mark accepted the name");
    } catch (const StoreError& error) {
        QCOMPARE(error.kind(), StoreError::Kind::NotFound);
    }
    QCOMPARE(folder.readData(), database);
}

void TestJsonData::delMarkRemovesEmptiedAndEmptyFiles() {
    Database db = parse(
        R"({"mark_all": ["a", "x", "y"], "file_all": ["only-x", "gone"], )"
        R"("mark": {"a": [], "x": ["only-x"], "y": []}, )"
        R"("file": {"empty-before": [], "only-x": ["x"], "both": ["x", "y", "x"], "other": ["a"]}})");
    // Only the first "x" goes from a file's list, so "both" turns from x, y, x into y, x. "only-x"
    // is left without tags and its entry disappears, and so does "empty-before", which never had
    // the tag. file_all isn't touched and still names "only-x".
    JsonData::del_mark(QStringLiteral("x"), db);
    QCOMPARE(textOf(db), QByteArray(R"({"mark_all": ["a", "y"], "file_all": ["only-x", "gone"], )"
                                    R"("mark": {"a": [], "y": []}, )"
                                    R"("file": {"both": ["y", "x"], "other": ["a"]}})"));
}

void TestJsonData::walkThroughTheFileLifecycle() {
    // Each step is one user action; after each the whole file is exactly this line.
    struct Step {
        const char* what;
        std::function<void(Database&)> operation;
        const char* file;
    };
    const auto tags = [](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names)
            list << QString::fromUtf8(name);
        return list;
    };
    // The steps build on one another in a single folder, so inserting or moving one changes the
    // expected lines of those after it. Tagging a file leaves file_all and mark alone; the folder
    // window's save fills them. Adding a tag later empties the lists in mark but not file_all, and
    // deleting "work" drops report.docx from file while file_all keeps it.
    const std::vector<Step> steps = {
        {"tag work added", [](Database& db) { addTag(db, QStringLiteral("work")); },
         R"({"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {}})"},
        {"tag photo added", [](Database& db) { addTag(db, QStringLiteral("photo")); },
         R"({"mark_all": ["work", "photo"], "file_all": [], "mark": {"work": [], "photo": []}, "file": {}})"},
        {"report.docx tagged work",
         [&](Database& db) { setFileTags(db, QStringLiteral("report.docx"), tags({"work"})); },
         R"({"mark_all": ["work", "photo"], "file_all": [], "mark": {"work": [], "photo": []}, "file": {"report.docx": ["work"]}})"},
        {"beach.jpg tagged photo",
         [&](Database& db) { setFileTags(db, QStringLiteral("beach.jpg"), tags({"photo"})); },
         R"({"mark_all": ["work", "photo"], "file_all": [], "mark": {"work": [], "photo": []}, "file": {"report.docx": ["work"], "beach.jpg": ["photo"]}})"},
        {"beach.jpg tagged photo and work",
         [&](Database& db) {
             setFileTags(db, QStringLiteral("beach.jpg"), tags({"photo", "work"}));
         },
         R"({"mark_all": ["work", "photo"], "file_all": [], "mark": {"work": [], "photo": []}, "file": {"report.docx": ["work"], "beach.jpg": ["photo", "work"]}})"},
        {"folder window saved", [](Database& db) { updateDerivedLists(db); },
         R"({"mark_all": ["work", "photo"], "file_all": ["report.docx", "beach.jpg"], "mark": {"work": ["report.docx", "beach.jpg"], "photo": ["beach.jpg"]}, "file": {"report.docx": ["work"], "beach.jpg": ["photo", "work"]}})"},
        {"tag travel added", [](Database& db) { addTag(db, QStringLiteral("travel")); },
         R"({"mark_all": ["work", "photo", "travel"], "file_all": ["report.docx", "beach.jpg"], "mark": {"work": [], "photo": [], "travel": []}, "file": {"report.docx": ["work"], "beach.jpg": ["photo", "work"]}})"},
        {"tag work deleted", [](Database& db) { JsonData::del_mark(QStringLiteral("work"), db); },
         R"({"mark_all": ["photo", "travel"], "file_all": ["report.docx", "beach.jpg"], "mark": {"photo": [], "travel": []}, "file": {"beach.jpg": ["photo"]}})"},
    };

    TestProgramFolder folder;
    // No data.json exists yet, so the check creates one, and the first step starts from the empty
    // database.
    QCOMPARE(checkDataFile(folder.jsonPath()), DataFileState::Created);
    QCOMPARE(folder.readData(), QByteArray(kEmptyDatabaseText));
    for (const Step& step : steps) {
        change(step.operation);
        QVERIFY2(folder.readData() == QByteArray(step.file), step.what);
    }
}

void TestJsonData::handEditedNumbers_data() {
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("written"); // empty: the change is refused, the file kept
    // These are -2^63 and 2^64 - 1, the ends of what signed and unsigned 64-bit integers hold. The
    // row "2^64 exactly" is one more, and it is refused because it could be kept only as an
    // inexact double.
    QTest::newRow("64-bit limits") << QByteArray("[-9223372036854775808, 18446744073709551615]")
                                   << QByteArray("[-9223372036854775808, 18446744073709551615]");
    QTest::newRow("short exponent") << QByteArray("1e+100") << QByteArray("1e+100");
    QTest::newRow("beyond double: infinity") << QByteArray("1e400") << QByteArray();
    QTest::newRow("beyond double: negative") << QByteArray("-1e400") << QByteArray();
    QTest::newRow("integer above 64 bits")
        << QByteArray("123456789012345678901234567890") << QByteArray();
    QTest::newRow("2^64 exactly") << QByteArray("18446744073709551616") << QByteArray();
    // As Python's json reads and writes it: the nearest double, in its form.
    QTest::newRow("more digits than a double holds")
        << QByteArray("12345678901234567.0") << QByteArray("1.2345678901234568e+16");
}

// A number added by hand is written back as Python's json would write it, or
// the change is refused and the file kept: never Infinity, never another
// number.
void TestJsonData::handEditedNumbers() {
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, written);
    TestProgramFolder folder;
    const QByteArray text =
        R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}, "n": )" + number + "}";
    folder.writeData(text);
    try {
        change([](Database& db) { addTag(db, QStringLiteral("a")); });
        // Getting here means the change was accepted, which is wrong for the rows with an empty
        // expectation. The handler below checks the reverse, that only those rows are refused.
        QVERIFY2(!written.isEmpty(), "a number that changes was written");
        QCOMPARE(folder.readData(),
                 R"({"mark_all": ["a"], "file_all": [], "mark": {"a": []}, "file": {}, "n": )" +
                     written + "}");
    } catch (const StoreError& error) {
        QVERIFY2(written.isEmpty(), qPrintable(error.message()));
        QCOMPARE(error.kind(), StoreError::Kind::UnwritableNumber);
        QCOMPARE(folder.readData(), text);
        // The text is refused while it is written: no temporary file stays.
        QCOMPARE(folder.otherEntries(), QStringList());
    }
}

void TestJsonData::numbersAsPythonReadsThem_data() {
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("written"); // what Python's json.dumps(json.loads(number)) gives
    QTest::addColumn<bool>("acrossPieces");  // the number spans two pieces of the reading
    const auto row = [](const char* name, const char* number, const char* written) {
        QTest::newRow(name) << QByteArray(number) << QByteArray(written) << false;
    };
    row("3e-24", "3e-24", "3e-24");
    row("a fraction off by one unit when read roughly", "94.92204766705261", "94.92204766705261");
    row("0.1 + 0.2", "0.30000000000000004", "0.30000000000000004");
    row("smallest subnormal", "5e-324", "5e-324");
    row("smallest subnormal, long", "4.9406564584124654e-324", "5e-324");
    // Half of the smallest subnormal is about 2.47032822920623272e-324. The digits ending in 8 are
    // above it and round up to 5e-324, while those ending in 7, in the next row, are below it and
    // round to zero.
    row("just above half the smallest", "2.4703282292062328e-324", "5e-324");
    row("just below half the smallest", "2.4703282292062327e-324", "0.0");
    row("largest subnormal", "2.225073858507201e-308", "2.225073858507201e-308");
    row("smallest normal", "2.2250738585072014e-308", "2.2250738585072014e-308");
    // The value lies between the largest subnormal and the smallest normal double, slightly nearer
    // to the former, so it has to come out as 2.225073858507201e-308.
    row("between subnormal and normal", "2.2250738585072011e-308", "2.225073858507201e-308");
    row("largest double", "1.7976931348623157e308", "1.7976931348623157e+308");
    // The last digit lies above the largest double but less than half a step beyond it, so it
    // rounds down to that double and not to infinity.
    row("largest double, rounded down", "1.7976931348623158e308", "1.7976931348623157e+308");
    row("underflow", "1e-400", "0.0");
    row("negative underflow", "-1e-400", "-0.0");
    row("negative zero", "-0.0", "-0.0");
    row("capital exponent", "1E5", "100000.0");
    row("exponent at the switch to e", "1e16", "1e+16");
    row("below the switch", "1e15", "1000000000000000.0");
    row("small fixed", "0.0001", "0.0001");
    row("small with e", "0.00001", "1e-05");
    row("more digits than needed", "123456789.123456789", "123456789.12345679");
    // The digits are exactly 1 + 2^-53, half way between 1 and the next double, and the tie goes
    // to the even one, 1.0. The next row adds 1 in the last digit and must round up, so the reader
    // can't stop after the first seventeen digits or so.
    row("half way: to even", "1.00000000000000011102230246251565404236316680908203125", "1.0");
    row("just above half way", "1.00000000000000011102230246251565404236316680908203126",
        "1.0000000000000002");
    // 2^53 + 1 is half way between two doubles that are 2 apart, and the even one is 2^53 itself.
    row("2^53 + 1", "9007199254740993.0", "9007199254740992.0");
    QTest::newRow("across a piece's end")
        << QByteArray("94.92204766705261") << QByteArray("94.92204766705261") << true;
    QTest::newRow("long, across a piece's end")
        << QByteArray("1.00000000000000011102230246251565404236316680908203126")
        << QByteArray("1.0000000000000002") << true;
}

// A number with a fraction or an exponent is read as the nearest double and
// written as Python writes that double, whether the whole file is read or
// only some of its members.
void TestJsonData::numbersAsPythonReadsThem() {
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, written);
    QFETCH(bool, acrossPieces);
    const QByteArray head = R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}, "pad": ")";
    QByteArray pad;
    // For the 17 characters of 94.92204766705261 the number starts 7 bytes before the piece's end:
    // `94.9220` is in the first piece and `4766705261` in the second. Read separately, the halves
    // would be two other numbers. The padding is worked out from the length of `head`, so a change
    // to the members there needs no change here.
    if (acrossPieces) // the number's middle falls on the first piece's end
        pad = QByteArray(int(kReadingPiece) - head.size() - 8 - number.size() / 2, 'p');
    const auto text = [&](const QByteArray& n) { return head + pad + R"(", "n": [)" + n + "]}"; };
    TestProgramFolder folder(text(number));
    QCOMPARE(textOf(readMembers(folder.jsonPath(), {"n"})), R"({"n": [)" + written + "]}");
    // The partial read above leaves the file alone. This empty change reads the whole of it and
    // writes it back, so the same number goes through both readers.
    change([](Database&) {});
    QCOMPARE(folder.readData(), text(written));
}

// Ten thousand random doubles, each as Python writes it and with more digits
// than it needs, read and written back as Python's json does.
void TestJsonData::randomNumbersAsPythonReadsThem() {
    if (!pythonAvailable())
        QSKIP("python3 is not available");
    TestProgramFolder folder;
    // The seed is fixed, so each run has the same numbers. The mask clears the exponent bits for
    // about one in ten, which makes them subnormal, and NaN and the infinities are left out
    // because JSON has no form for them. The texts take turns between Python's shortest form, 17
    // digits and 26 digits. What the script prints is Python's own rewriting of the file, the
    // measure for ours.
    const QByteArray made = runPython(
        QStringLiteral(
            "import json, random, struct, sys\n"
            "rnd = random.Random(20240528)\n"
            "texts = []\n"
            "while len(texts) < 10000:\n"
            "    bits = rnd.getrandbits(64)\n"
            "    if rnd.random() < 0.1: bits &= 0x800fffffffffffff  # subnormal\n"
            "    x = struct.unpack('<d', struct.pack('<Q', bits))[0]\n"
            "    if x != x or x in (float('inf'), float('-inf')): continue\n"
            "    texts.append(repr(x) if len(texts) % 3 == 0 else\n"
            "                 '%.17g' % x if len(texts) % 3 == 1 else '%.25e' % x)\n"
            "with open(sys.argv[1], 'w') as f:\n"
            "    f.write('{\"mark_all\": [], \"file_all\": [], \"mark\": {}, \"file\": {}, '\n"
            "            '\"n\": [' + ', '.join(texts) + ']}')\n"
            "with open(sys.argv[1]) as f: sys.stdout.write(json.dumps(json.load(f)))\n"),
        {folder.jsonPath()});
    QVERIFY(!made.isEmpty());
    change([](Database&) {});
    const QByteArray ours = folder.readData();
    // The numbers are compared singly first, so that a failure names the one that differs rather
    // than showing two very long texts. The last comparison still fails the test when the common
    // part is equal but one side has more.
    if (ours != made) {
        const QList<QByteArray> mine = ours.split(','), python = made.split(',');
        for (int i = 0; i < std::min(mine.size(), python.size()); ++i)
            QVERIFY2(mine[i] == python[i],
                     (mine[i] + " where Python writes" + python[i]).constData());
        QCOMPARE(ours, made);
    }
}

void TestJsonData::nestingUpToTheLimit_data() {
    QTest::addColumn<int>("depth");
    QTest::newRow("1,000 levels") << 1000;
    QTest::newRow("1,001 levels") << 1001;
    QTest::newRow("100,000 levels") << 100000;
}

// Nesting is read and written to 1,000 levels; deeper is refused as too deep,
// not as broken JSON, and without running out of stack.
void TestJsonData::nestingUpToTheLimit() {
    QFETCH(int, depth);
    TestProgramFolder folder;
    // The database object is the first level.
    const QByteArray nested = QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']');
    const QByteArray text =
        R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}, "deep": )" + nested + "}";
    folder.writeData(text);
    try {
        change([](Database&) {});
        // A read that succeeds is right only up to the limit, and then the text must come back
        // unchanged. The handler checks the other side, so a limit that is off by one in either
        // direction fails at 1,000 or 1,001.
        QVERIFY2(depth <= 1000, "read past the limit");
        QCOMPARE(folder.readData(), text);
    } catch (const StoreError& error) {
        QVERIFY2(depth > 1000, qPrintable(error.message()));
        QCOMPARE(error.kind(), StoreError::Kind::TooDeep);
        QVERIFY2(error.message().contains(QStringLiteral("嵌套太深")), qPrintable(error.message()));
        QCOMPARE(folder.readData(), text);
    }
}

// A file larger than can be held is refused at once with its size, untouched.
void TestJsonData::tooLargeIsRefused() {
    TestProgramFolder folder;
    folder.writeData("{}");
    QFile file(folder.jsonPath());
    // The size is 4 GiB and 66 bytes. Held in 32 bits it would shrink to 66 and look like a tiny
    // file, so the row also catches a size that is narrowed before it is checked.
    const qint64 size = (qint64(4) << 30) + 66;
    if (!file.resize(size)) // sparse: no disk space is taken
        QSKIP("cannot make a sparse file of 4 GiB here");
    try {
        JsonData::read_data();
        QFAIL("read a file of 4 GiB");
    } catch (const StoreError& error) {
        QCOMPARE(error.kind(), StoreError::Kind::TooLarge);
        // The exact number of bytes must be in the message, 4294967362, not a rounded or wrapped
        // one.
        QVERIFY2(error.message().contains(QString::number(size)), qPrintable(error.message()));
    }
    QCOMPARE(QFileInfo(folder.jsonPath()).size(), size);
}

// The guiless form runs the tests with a QCoreApplication, so no display is needed. The include
// after it brings in the meta-object code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestJsonData)
#include "tst_jsondata.moc"
