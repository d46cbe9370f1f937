// quorvel-cli, run as a process on data files in a temporary folder.

#include "recordinginteraction.h"
#include "search_window.h"
#include "testdata.h"
#include "version.h"
#include "views.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <algorithm>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// What one run of a program left behind. The outputs stay raw bytes, so that the tests compare
// line ends, escapes and UTF-8 exactly as the program wrote them.
struct Outcome {
    // Stays -1 when the program did not start, ran out of time or crashed. No test expects -1, so
    // such a run fails the comparison of exit codes instead of passing for a refusal.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` to its end with `folder` as its working folder, which matters for commands that
// take bare file names. The result is filled in only after a normal exit; otherwise the default
// Outcome goes back, without whatever was printed until then.
Outcome runProgram(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Outcome outcome;
    // The order counts: the exit status means something only once the process has finished. The
    // limit is two minutes; a process still running then is killed when `process` is destroyed on
    // return.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.exitCode = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

// A file that cannot be opened gives a null array, which compares equal to an empty one. A test
// that must tell a missing file from an empty one therefore asks QFile::exists as well.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content; the file is closed, and so flushed, on return, before the program
// under test opens it. A failed check here returns from this helper only: the test is marked as
// failed, but its remaining lines still run.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Lines 1 to 8 of the example of the data file.
const QByteArray kStep7 =
    R"({"mark_all": ["work", "photo", "travel"], "file_all": ["report.docx", "beach.jpg"], )"
    R"("mark": {"work": [], "photo": [], "travel": []}, )"
    R"("file": {"report.docx": ["work"], "beach.jpg": ["photo", "work"]}})";

// The macro has to be a string literal, since QStringLiteral builds the text at compile time. The
// path therefore comes from the build and is not looked up when the test runs.
const QString kCli = QStringLiteral(QUORVEL_CLI);

} // namespace

// Each private slot is a test, and a slot with a namesake ending in _data runs once for each row
// added there. Tests share nothing but the member `folder`, which init() replaces before each run,
// so neither order nor earlier failures carry a data.json over.
class TestCli : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;

    // Only names the file; nothing is created. A test that writes no data.json first runs the tool
    // on a missing one.
    QString dataPath() const { return folder->filePath(QStringLiteral("data.json")); }
    QByteArray data() const { return readBytes(dataPath()); }

    // The command line tool on this test's data.json.
    Outcome cli(const QStringList& arguments) const {
        // The --data option goes in front, so `arguments` may be empty or begin with another
        // option, and a further --data in them is a second one. The working folder is the
        // temporary folder itself, so a bare file name is looked for there.
        return runProgram(kCli, QStringList{QStringLiteral("--data"), dataPath()} + arguments,
                          folder->path());
    }

private slots:
    void initTestCase() {
        // Arguments reach the child as UTF-8, whatever the test machine's locale.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    }

    // Runs before each test and before each row of a test with data. Assigning the new folder
    // destroys the previous QTemporaryDir, which removes its directory with everything in it.
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }

    // A data.json that is a pipe is refused at once by every command, as no
    // regular file, instead of waiting forever for a writer.
    void pipeInPlaceOfTheFileIsRefused() {
#ifdef Q_OS_WIN
        QSKIP("no named pipes in the file system on Windows");
#else
        // Nobody opens the pipe for writing, so an ordinary blocking open for reading would never
        // return. That is what the time limit below detects.
        QCOMPARE(::mkfifo(QFile::encodeName(dataPath()).constData(), 0600), 0);
        for (const QStringList& command :
             {QStringList{"tag", "a", "x"}, QStringList{"untag", "a", "x"}, QStringList{"set", "x"},
              QStringList{"add-tag", "b"}, QStringList{"sync"}, QStringList{"find", "a"}}) {
            // Started here and not through cli(), because a hanging command has to be told apart
            // within ten seconds, not after the two minutes that runProgram() allows, and has to
            // be killed.
            QProcess process;
            process.start(kCli, QStringList{QStringLiteral("--data"), dataPath()} + command);
            const bool ended = process.waitForFinished(10000);
            if (!ended)
                process.kill();
            // Checked before the exit code, which has no meaning for a process that was killed.
            // The message names the command, as all of them run in one test without rows.
            QVERIFY2(ended, qPrintable(command.join(' ') + " still waits"));
            QCOMPARE(process.exitCode(), 3);
            QVERIFY2(QString::fromUtf8(process.readAllStandardError())
                         .contains(QStringLiteral("它不是普通文件")),
                     qPrintable(command.join(' ')));
        }
#endif
    }

    // A data.json that is a link to nothing (a drive not plugged in) is
    // refused by every command, naming the link and its target; it stays a
    // link, and no empty database is made in its place.
    void linkToNothingIsRefused() {
#ifdef Q_OS_WIN
        QSKIP("links are made otherwise on Windows");
#else
        // The folder "unplugged" is never made, so the target is missing and could not be created
        // by simply writing through the link either.
        const QString target = folder->filePath(QStringLiteral("unplugged/data.json"));
        QVERIFY(QFile::link(target, dataPath()));
        // Both changing and reading commands are run. Even check ends with 3 here, since there is
        // nothing it could read; its exit code 1 is for problems found in a file that it did read.
        for (const QStringList& command :
             {QStringList{"add-tag", "b"}, QStringList{"tag", "a", "x"}, QStringList{"sync"},
              QStringList{"tags"}, QStringList{"find", "a"}, QStringList{"check"}}) {
            const Outcome run = cli(command);
            QVERIFY2(run.exitCode == 3, qPrintable(command.join(' ')));
            const QString err = QString::fromUtf8(run.err);
            QVERIFY2(err.contains(dataPath()) && err.contains(target) &&
                         err.contains(QStringLiteral("符号链接")),
                     qPrintable(err));
            // If a command had put a regular file in the link's place, symLinkTarget() would be
            // empty, so this catches a replaced link as well as a changed one.
            QCOMPARE(QFileInfo(dataPath()).symLinkTarget(), target);
        }
#endif
    }

    void oddFileEntryIsRefusedAlike_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("command");
        // Two ways for the entry "a" to be odd: here a text stands where the list should be, below
        // a list holds a number beside a text. In both, "b" is in order, so a command may not
        // answer from the good entry and pass over the bad one.
        const QByteArray notAList = R"({"mark_all": ["t"], "file_all": [], "mark": {"t": []}, )"
                                    R"("file": {"a": "t", "b": ["t"]}})";
        const QByteArray notTexts = R"({"mark_all": ["t"], "file_all": [], "mark": {"t": []}, )"
                                    R"("file": {"a": ["t", 5], "b": ["t"]}})";
        // Every command that reads the odd entry: all of them, or that one.
        // `set` reads no list; it replaces it, and so mends it.
        const QList<QStringList> commands{
            {"sync"},        {"find", "t"},     {"delete-tag", "t"}, {"rename-tag", "t", "u"},
            {"show", "a"},   {"tag", "t", "a"}, {"untag", "t", "a"}, {"find", "--json"}};
        // Eight commands on two contents give 16 rows; the row after the loop makes it 17. The
        // content goes into the row name, so that a failure says which of the two shapes was let
        // through.
        for (const QStringList& command : commands) {
            QTest::addRow("not a list: %s", qPrintable(command.join(' ')))
                << notAList << command;
            QTest::addRow("not only texts: %s", qPrintable(command.join(' ')))
                << notTexts << command;
        }
        QTest::newRow("sync, mark_all no list")
            << QByteArray(R"({"mark_all": {"t": 1}, "file_all": [], "mark": {"t": []}, )"
                          R"("file": {"b": ["t"]}})")
            << QStringList{"sync"};
    }

    // A file's tags that are no list of texts get one answer from every
    // command that reads them, with the fast paths and without: refused
    // (exit 3) naming the entry, nothing written; check reports it.
    void oddFileEntryIsRefusedAlike() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, command);
        writeBytes(dataPath(), content);
        const Outcome run = cli(command);
        QCOMPARE(run.exitCode, 3);
        const QString err = QString::fromUtf8(run.err);
        // Only the last row has an object for mark_all, and its message must name that member. In
        // all other rows the odd entry belongs to the file "a", so the message must name that
        // file.
        QVERIFY2(content.contains(R"("mark_all": {)") ? err.contains("mark_all")
                                                      : err.contains(QStringLiteral("文件“a”")),
                 qPrintable(err));
        // Compared byte for byte: writing the same data again in another spacing would count as a
        // change.
        QCOMPARE(data(), content);
        QCOMPARE(cli({"check"}).exitCode, 1);
    }

    // A save with nothing to add writes nothing, whichever way serves it: a
    // read-only data.json is no failure then.
    void syncWithNothingToAddWritesNothing() {
#ifdef Q_OS_WIN
        QSKIP("read-only is an attribute on Windows, set otherwise");
#else
        // Everything in "file" is already recorded: "b" stands in file_all and under its tag in
        // mark. So sync has nothing to add.
        const QByteArray upToDate = R"({"mark_all": ["t"], "file_all": ["b"], )"
                                    R"("mark": {"t": ["b"]}, "file": {"b": ["t"]}})";
        // The second content is the same JSON with "," for ", ", which is not the written form. It
        // has to be read another way, and it would show a needless rewrite, since the spaces would
        // come back.
        for (const QByteArray& content : {upToDate, QByteArray(upToDate).replace(", ", ",")}) {
            writeBytes(dataPath(), content);
            QVERIFY(QFile::setPermissions(dataPath(), QFile::ReadOwner | QFile::ReadUser));
            const Outcome run = cli({"sync"});
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QCOMPARE(data(), content);
            // Makes the file writable again: the next round puts its content into the same file
            // with writeBytes(), which could not open a read-only one.
            QVERIFY(QFile::setPermissions(dataPath(), QFile::ReadOwner | QFile::WriteOwner));
        }
#endif
    }

    // Each row is one name that looks like "x", or like nothing at all. "U+FEFF alone" has no
    // visible part, yet it must be accepted as a tag and not be refused as an empty name.
    void invisibleCharactersAtTheEnds_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("leading U+FEFF") << QStringLiteral("\ufeffx");
        QTest::newRow("two leading U+FEFF") << QStringLiteral("\ufeff\ufeffx");
        QTest::newRow("trailing U+FEFF") << QStringLiteral("x\ufeff");
        QTest::newRow("U+FEFF alone") << QStringLiteral("\ufeff");
        QTest::newRow("leading zero-width space") << QStringLiteral("\u200bx");
        QTest::newRow("trailing zero-width joiner") << QStringLiteral("x\u200d");
        QTest::newRow("leading word joiner") << QStringLiteral("\u2060x");
        QTest::newRow("trailing left-to-right mark") << QStringLiteral("x\u200e");
        QTest::newRow("leading soft hyphen") << QStringLiteral("\u00adx");
    }

    // A name that begins or ends with an invisible character is that name,
    // not its visible part: as an argument, in look-ups, in data.json and in
    // the output, for tags and files alike.
    void invisibleCharactersAtTheEnds() {
        QFETCH(QString, name);
        // Skips the current row only. Three rows begin with U+FEFF; the others still run under
        // Wine.
        if (name.startsWith(QChar(0xfeff)) && runningUnderWine())
            QSKIP("Wine drops a leading U+FEFF from the command line it hands to a program");
        const auto escaped = [](const QString& text) {
            QByteArray json;
            for (const QChar c : text)
                json += c.unicode() < 0x80
                            ? QByteArray(1, char(c.unicode()))
                            : "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
            return json;
        };
        const QByteArray json = escaped(name);
        writeBytes(
            dataPath(),
            R"({"mark_all": ["x"], "file_all": [], "mark": {"x": []}, "file": {"x": ["x"]}})");

        // The tag "x" exists already. If the invisible character were stripped, this would be
        // refused as an existing tag with exit code 1, except for the name that consists of U+FEFF
        // alone.
        QCOMPARE(cli({"add-tag", name}).exitCode, 0);
        const QByteArray quoted = '"' + json + '"';
        // The same name in both output forms: escaped with --json, as raw UTF-8 without it.
        QCOMPARE(cli({"--json", "tags"}).out, "[\"x\", " + quoted + "]\n");
        QCOMPARE(cli({"tags"}).out, "x\n" + name.toUtf8() + "\n");
        // The name serves as tag and as file at once, so that both ways of reading an argument are
        // covered by one call.
        QCOMPARE(cli({"tag", name, name}).exitCode, 0);
        QCOMPARE(cli({"show", name}).out, name.toUtf8() + "\n");
        QCOMPARE(cli({"--json", "find", name}).out, "[" + quoted + "]\n");
        QCOMPARE(cli({"show", "x"}).out, QByteArray("x\n"));
        // Only the file just tagged is recorded. The file "x" had its tag before but was not named
        // in the command, so it is neither in file_all nor listed under mark.
        QCOMPARE(data(), "{\"mark_all\": [\"x\", " + quoted + "], \"file_all\": [" + quoted +
                             "], \"mark\": {\"x\": [], " + quoted + ": [" + quoted +
                             "]}, \"file\": {\"x\": [\"x\"], " + quoted + ": [" + quoted + "]}}");

        // Deleting it leaves the visible name and its file alone.
        QCOMPARE(cli({"delete-tag", name}).exitCode, 0);
        // The file had only the deleted tag, so its member of "file" is gone altogether and not
        // left with an empty list. Its name stays in file_all.
        QCOMPARE(data(), "{\"mark_all\": [\"x\"], \"file_all\": [" + quoted +
                             "], \"mark\": {\"x\": []}, \"file\": {\"x\": [\"x\"]}}");
    }

    // The eight steps of the example, each by a command, on data.json beside a
    // copy of the program, started from another folder. Giving a file tags
    // records it in file_all and mark at once, so the sync after them finds
    // nothing left to add.
    void exampleBuiltByCommands() {
        // The copy runs without --data, so the only thing that leads it to dataPath() is its own
        // place in `folder`.
        const QString program = folder->filePath(QStringLiteral("quorvel-cli"));
        QVERIFY(QFile::copy(kCli, program));
        QTemporaryDir elsewhere;
        // Each row holds a command and the whole file expected after it, and builds on the row
        // before. The first sync finds no file and creates the empty database. In the last two
        // rows every list in mark is empty while "file" keeps its tags: adding or deleting a tag
        // leaves the lists to be filled again. Deleting "work" also drops report.docx from "file",
        // as it had no other tag, but not from file_all.
        const struct {
            QStringList arguments;
            QByteArray file;
        } steps[] = {
            {{"sync"}, R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})"},
            {{"add-tag", "work"},
             R"({"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {}})"},
            {{"add-tag", "photo"},
             R"({"mark_all": ["work", "photo"], "file_all": [], "mark": {"work": [], "photo": []}, )"
             R"("file": {}})"},
            {{"set", "report.docx", "work"},
             R"({"mark_all": ["work", "photo"], "file_all": ["report.docx"], )"
             R"("mark": {"work": ["report.docx"], "photo": []}, )"
             R"("file": {"report.docx": ["work"]}})"},
            {{"set", "beach.jpg", "photo", "work"},
             R"({"mark_all": ["work", "photo"], "file_all": ["report.docx", "beach.jpg"], )"
             R"("mark": {"work": ["report.docx", "beach.jpg"], "photo": ["beach.jpg"]}, )"
             R"("file": {"report.docx": ["work"], "beach.jpg": ["photo", "work"]}})"},
            {{"sync"},
             R"({"mark_all": ["work", "photo"], "file_all": ["report.docx", "beach.jpg"], )"
             R"("mark": {"work": ["report.docx", "beach.jpg"], "photo": ["beach.jpg"]}, )"
             R"("file": {"report.docx": ["work"], "beach.jpg": ["photo", "work"]}})"},
            {{"add-tag", "travel"}, kStep7},
            {{"delete-tag", "work"},
             R"({"mark_all": ["photo", "travel"], "file_all": ["report.docx", "beach.jpg"], )"
             R"("mark": {"photo": [], "travel": []}, "file": {"beach.jpg": ["photo"]}})"},
        };
        for (const auto& step : steps) {
            const Outcome outcome = runProgram(program, step.arguments, elsewhere.path());
            QVERIFY2(outcome.exitCode == 0, outcome.err.constData());
            // Commands that change the data print nothing when they succeed.
            QCOMPARE(outcome.out, QByteArray());
            QCOMPARE(data(), step.file);
        }
        // The working folder must not matter: a data.json here would mean that the program had
        // looked there and not beside itself.
        QVERIFY(!QFile::exists(elsewhere.filePath(QStringLiteral("data.json"))));
    }

    // A FILE given as a path records its folder; where and find --paths lead
    // back to it, as long as the file is there.
    void whereAndFindPaths() {
        writeBytes(dataPath(), kStep7);
        const QString docs = folder->filePath(QStringLiteral("docs"));
        QVERIFY(QDir().mkpath(docs));
        // Creates empty files. They have to exist, because find --paths lists only files that are
        // still in their recorded folder.
        for (const char* name : {"beach.jpg", "new.jpg"})
            QVERIFY(QFile(QDir(docs).filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly));
        // Two files come with their folder and one as a bare name. There is no bare.jpg in the
        // working folder of cli(), so no place is recorded for it, although it gets the tag.
        QCOMPARE(
            cli({"tag", "travel", docs + "/beach.jpg", docs + "/new.jpg", "bare.jpg"}).exitCode, 0);
        const QByteArray shown = QDir::toNativeSeparators(docs).toUtf8();
        QCOMPARE(cli({"where", "beach.jpg"}).out, shown + '\n');
        QCOMPARE(cli({"where", "bare.jpg"}).out, QByteArray());
        // Three files carry "travel" now, but bare.jpg has no known place and is left out.
        // beach.jpg comes first, having stood in the data before.
        QCOMPARE(cli({"find", "--paths", "travel"}).out,
                 QDir::toNativeSeparators(docs + "/beach.jpg").toUtf8() + '\n' +
                     QDir::toNativeSeparators(docs + "/new.jpg").toUtf8() + '\n');
        // Nothing but the file on disk changes between the two calls, so the line that disappears
        // shows that find looks at the disk each time.
        QVERIFY(QFile::remove(QDir(docs).filePath("new.jpg")));
        QCOMPARE(cli({"find", "--paths", "travel"}).out,
                 QDir::toNativeSeparators(docs + "/beach.jpg").toUtf8() + '\n');
    }

    // A bare name of an entry in the working folder records that folder, as
    // a path records its own; a name of nothing there records none.
    void bareNameRecordsTheWorkingFolder() {
        writeBytes(dataPath(), kStep7);
        const QString docs = folder->filePath(QStringLiteral("docs"));
        QVERIFY(QDir().mkpath(docs));
        QVERIFY(QFile(QDir(docs).filePath(QStringLiteral("发票_1.pdf"))).open(QIODevice::WriteOnly));
        const QStringList data{QStringLiteral("--data"), dataPath()};
        // Runs in `docs` and not through cli(), whose working folder is the one above. One of the
        // two names exists in `docs`, the other does not; both get the tag, and the exit code is 0
        // all the same.
        QCOMPARE(runProgram(kCli, data + QStringList{"tag", "work", QStringLiteral("发票_1.pdf"),
                                                     "absent.pdf"},
                            docs)
                     .exitCode,
                 0);
        // Asked from another working folder, so the answer has to come from what was recorded and
        // cannot be a look at the current folder.
        QCOMPARE(cli({"where", QStringLiteral("发票_1.pdf")}).out,
                 QDir::toNativeSeparators(docs).toUtf8() + '\n');
        QCOMPARE(cli({"where", "absent.pdf"}).out, QByteArray());
        // Four files carry "work" by now: two from the start and two from this test. Only one of
        // them has a recorded folder.
        QCOMPARE(cli({"find", "--paths", "work"}).out,
                 QDir::toNativeSeparators(docs + QStringLiteral("/发票_1.pdf")).toUtf8() + '\n');
    }

    // A record of places that cannot be kept is a warning: the tags are
    // saved, the exit code says done, the link stays.
    void placesThatCannotBeKeptAreAWarning() {
#ifdef Q_OS_WIN
        QSKIP("links are made otherwise on Windows");
#else
        writeBytes(dataPath(), kStep7);
        // places.json is expected beside data.json. As a link into a folder that does not exist,
        // it can be neither read nor written.
        const QString target = folder->filePath(QStringLiteral("unplugged/places.json"));
        QVERIFY(QFile::link(target, folder->filePath(QStringLiteral("places.json"))));
        const QString docs = folder->filePath(QStringLiteral("docs"));
        QVERIFY(QDir().mkpath(docs));
        // docs/report.docx is not on the disk; a path is enough. The tag goes to the entry
        // "report.docx", which is in the data already.
        const Outcome run = cli({"tag", "travel", docs + "/report.docx"});
        QCOMPARE(run.exitCode, 0);
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.contains(QStringLiteral("警告")) && err.contains("warning") &&
                     err.contains(target),
                 qPrintable(err));
        // Shows that the tag was saved although the place was not: "work" was there before,
        // "travel" is new and comes last.
        QCOMPARE(cli({"show", "report.docx"}).out, QByteArray("work\ntravel\n"));
        QCOMPARE(QFileInfo(folder->filePath(QStringLiteral("places.json"))).symLinkTarget(), target);
#endif
    }

    // A deletion keeps a backup; backups lists it, restore puts it back and
    // keeps what it replaces; a backup that is not there is refused.
    void backupsAndRestore() {
        writeBytes(dataPath(), kStep7);
        QCOMPARE(cli({"backups"}).out, QByteArray());
        QCOMPARE(cli({"delete-tag", "travel"}).exitCode, 0);
        // Kept to show later that a refused restore leaves exactly this state.
        const QByteArray deleted = data();
        const Outcome listed = cli({"backups", "--json"});
        QCOMPARE(listed.exitCode, 0);
        // A backup's name has 25 characters: "data-" (5), the day (8), a hyphen (1), the time (6)
        // and ".json" (5). Should the output hold no such name, the piece cut out here fails the
        // pattern below.
        const QByteArray name = listed.out.mid(listed.out.indexOf("data-"), 25);
        QVERIFY2(QRegularExpression("^data-\\d{8}-\\d{6}\\.json$").match(name).hasMatch(),
                 listed.out.constData());
        // The figures describe the data before the deletion: the size of kStep7, its three tags
        // and its two files. A copy taken after the change would have two tags.
        QVERIFY2(listed.out.contains(QByteArray("\"size\": ") + QByteArray::number(kStep7.size())) &&
                     listed.out.contains("\"tags\": 3") && listed.out.contains("\"files\": 2"),
                 listed.out.constData());

        // The name has the right form but belongs to no backup, so it is refused because the file
        // is missing, not because of how it is spelt. That is exit code 1; 3 is for files that
        // cannot be used.
        const Outcome nope = cli({"restore", "data-20990101-000000.json"});
        QCOMPARE(nope.exitCode, 1);
        QVERIFY2(nope.err.contains("no such backup"), nope.err.constData());
        QCOMPARE(data(), deleted);

        // Without a name, restore takes the one backup there is, and its output says which.
        const Outcome restored = cli({"restore"});
        QVERIFY2(restored.exitCode == 0, restored.err.constData());
        QVERIFY2(restored.out.contains(name), restored.out.constData());
        QCOMPARE(data(), kStep7);
        // One copy comes from the deletion, the other was made by restore of the state that it
        // replaced.
        QCOMPARE(QDir(folder->filePath("backups")).entryList(QDir::Files).size(), 2);

        // backups/ that cannot hold a copy: the deletion is refused, exit 3.
        QVERIFY(QDir(folder->filePath("backups")).removeRecursively());
        // A regular file under the folder's name keeps the folder from being made. No copy can be
        // kept then, and the data must stay as it was.
        writeBytes(folder->filePath("backups"), "a file, not a folder");
        const Outcome refused = cli({"delete-tag", "travel"});
        QCOMPARE(refused.exitCode, 3);
        QVERIFY2(refused.err.contains("backup"), refused.err.constData());
        QCOMPARE(data(), kStep7);
    }

    // rename-tag renames in place, or merges into an existing tag, in one write.
    void renameAndMergeTags() {
        writeBytes(dataPath(), kStep7);
        QCOMPARE(cli({"rename-tag", "work", QStringLiteral("工作")}).exitCode, 0);
        // The new name takes the old one's place everywhere: first in mark_all and mark, second in
        // the list of beach.jpg. Nothing moves to the end.
        QCOMPARE(data(), QByteArray(R"({"mark_all": ["\u5de5\u4f5c", "photo", "travel"], )"
                                    R"("file_all": ["report.docx", "beach.jpg"], )"
                                    R"("mark": {"\u5de5\u4f5c": [], "photo": [], "travel": []}, )"
                                    R"("file": {"report.docx": ["\u5de5\u4f5c"], )"
                                    R"("beach.jpg": ["photo", "\u5de5\u4f5c"]}})"));
        QCOMPARE(cli({"rename-tag", QStringLiteral("工作"), "photo"}).exitCode, 0);
        // beach.jpg had both tags, ["photo", "工作"], and ends with "photo" once; report.docx had
        // only the old one and now has "photo". The old name is gone from mark_all and mark.
        QCOMPARE(data(),
                 QByteArray(R"({"mark_all": ["photo", "travel"], )"
                            R"("file_all": ["report.docx", "beach.jpg"], )"
                            R"("mark": {"photo": [], "travel": []}, )"
                            R"("file": {"report.docx": ["photo"], "beach.jpg": ["photo"]}})"));
    }

    // find with --any and --not: one tag of several, and tags left out.
    void findIncludesAndExcludes_data() {
        // The rows refer to the data in the test below: f1 has a; f2 has a and b; f3 has c; f4 has
        // b and c; f5 has c and a. Results come in that stored order, whatever the order of the
        // arguments.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("all of them") << QStringList{"find", "a", "b"} << 0 << QByteArray("f2\n");
        // f1, f2 and f5 have a; f2 also has b and drops out.
        QTest::newRow("a, not b") << QStringList{"find", "a", "--not", "b"} << 0
                                  << QByteArray("f1\nf5\n");
        QTest::newRow("any of a and b") << QStringList{"find", "--any", "a", "b"} << 0
                                        << QByteArray("f1\nf2\nf4\nf5\n");
        // b or c gives f2, f3, f4 and f5; leaving out those with a removes f2 and f5.
        QTest::newRow("any, none of a") << QStringList{"find", "--any", "b", "c", "--not", "a"}
                                        << 0 << QByteArray("f3\nf4\n");
        // Without a tag to look for, the search starts from every file; c then removes f3, f4 and
        // f5.
        QTest::newRow("only what is left out") << QStringList{"find", "--not", "c"} << 0
                                               << QByteArray("f1\nf2\n");
        // Each --not adds to the ones before: a removes f1, f2 and f5, b removes f2 and f4, and f3
        // remains.
        QTest::newRow("left out twice") << QStringList{"find", "--not", "a", "--not", "b"} << 0
                                        << QByteArray("f3\n");
        QTest::newRow("any of one") << QStringList{"find", "--any", "c"} << 0
                                    << QByteArray("f3\nf4\nf5\n");
        // An unknown tag is refused with 1 even where it could not remove any file, so a misspelt
        // name does not quietly give too many results. The two rows below are errors of usage and
        // give 2.
        QTest::newRow("unknown tag left out") << QStringList{"find", "a", "--not", "nope"} << 1
                                              << QByteArray();
        QTest::newRow("--not without a tag") << QStringList{"find", "a", "--not"} << 2
                                             << QByteArray();
        QTest::newRow("--any elsewhere") << QStringList{"tags", "--any"} << 2 << QByteArray();
    }

    void findIncludesAndExcludes() {
        QFETCH(QStringList, arguments);
        const QByteArray stored =
            R"({"mark_all": ["a", "b", "c"], "file_all": [], "mark": {"a": [], "b": [], "c": []}, )"
            R"("file": {"f1": ["a"], "f2": ["a", "b"], "f3": ["c"], "f4": ["b", "c"], )"
            R"("f5": ["c", "a"]}})";
        writeBytes(dataPath(), stored);
        const Outcome outcome = cli(arguments);
        // QTEST compares with the value of that name in the current row, so neither result column
        // needs a QFETCH.
        QTEST(outcome.exitCode, "exitCode");
        QTEST(outcome.out, "out");
        QCOMPARE(data(), stored);
    }

    // All rows read kStep7 and must end with 0. A search without a result is no error: it prints
    // nothing as text and "[]" as JSON.
    void readingCommands_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("tags in definition order")
            << QStringList{"tags"} << QByteArray("work\nphoto\ntravel\n");
        QTest::newRow("tags as JSON") << QStringList{"--json", "tags"}
                                      << QByteArray(R"(["work", "photo", "travel"])"
                                                    "\n");
        QTest::newRow("files") << QStringList{"files"} << QByteArray("report.docx\nbeach.jpg\n");
        // beach.jpg keeps its tags as ["photo", "work"], while mark_all has "work" first. The
        // order in the file's own list is the one shown.
        QTest::newRow("show in the order chosen")
            << QStringList{"show", "beach.jpg"} << QByteArray("photo\nwork\n");
        // Only the last part of the path is looked up, and the folder need not exist. The option
        // --json may follow the command, or come before it as in the row of tags above.
        QTest::newRow("show a path") << QStringList{"show", "/some/folder/beach.jpg", "--json"}
                                     << QByteArray("[\"photo\", \"work\"]\n");
        QTest::newRow("find all of the tags")
            << QStringList{"find", "work", "photo"} << QByteArray("beach.jpg\n");
        QTest::newRow("find in stored order")
            << QStringList{"find", "work"} << QByteArray("report.docx\nbeach.jpg\n");
        QTest::newRow("find nothing") << QStringList{"find", "travel"} << QByteArray();
        QTest::newRow("find nothing as JSON")
            << QStringList{"find", "--json", "travel"} << QByteArray("[]\n");
        QTest::newRow("find with no tag: every file")
            << QStringList{"find"} << QByteArray("report.docx\nbeach.jpg\n");
        // In kStep7 the lists in mark are empty although both files have tags. That counts as no
        // problem.
        QTest::newRow("check") << QStringList{"check", "--json"} << QByteArray("[]\n");
    }

    void readingCommands() {
        QFETCH(QStringList, arguments);
        writeBytes(dataPath(), kStep7);
        const Outcome outcome = cli(arguments);
        QVERIFY2(outcome.exitCode == 0, outcome.err.constData());
        QTEST(outcome.out, "out");
        QCOMPARE(outcome.err, QByteArray());
        QCOMPARE(data(), kStep7);
    }

    // Refused input and usage errors change nothing and print nothing on stdout.
    void refusals_data() {
        // Exit code 1 is for names that the data or the rules for names refuse, 2 for a command
        // line that is not understood. Some rows look for the Chinese reason, others for the
        // English one, and a part of the message is enough.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("existing tag") << QStringList{"add-tag", "photo"} << 1 << "标签已存在！";
        QTest::newRow("spaced tag") << QStringList{"add-tag", "a b"} << 1 << "标签不能含有空格！";
        QTest::newRow("empty tag") << QStringList{"add-tag", ""} << 1 << "请输入标签！";
        // The first "new" would be fine and only its repetition is refused. As the data must stay
        // unchanged, neither is added: all names are checked before anything is written.
        QTest::newRow("one bad name stops the others")
            << QStringList{"add-tag", "new", "new"} << 1 << "the tag already exists: \"new\"";
        QTest::newRow("delete an unknown tag")
            << QStringList{"delete-tag", "photo", "nope"} << 1 << "标签不存在！";
        QTest::newRow("set an unknown tag")
            << QStringList{"set", "beach.jpg", "work", "nope"} << 1 << "no such tag: \"nope\"";
        QTest::newRow("set a tag twice")
            << QStringList{"set", "beach.jpg", "work", "work"} << 1 << "已经选择过该标签啦！";
        // Tag names are compared with regard to case: "work" exists, "Work" does not.
        QTest::newRow("tag with an unknown tag")
            << QStringList{"tag", "Work", "a.jpg"} << 1 << "标签不存在！";
        // The last part of "some/.." is "..", which names a folder and no entry. a.jpg in front of
        // it must not be tagged either.
        QTest::newRow("tag a folder's dot")
            << QStringList{"tag", "work", "a.jpg", "some/.."} << 1 << "不是文件名！";
        QTest::newRow("set an empty file name")
            << QStringList{"set", "", "work"} << 1 << "不是文件名！";
        QTest::newRow("set a folder's dot")
            << QStringList{"set", "some/.", "work"} << 1 << "not a file name: \"some/.\"";
        QTest::newRow("untag an unknown tag")
            << QStringList{"untag", "nope", "beach.jpg"} << 1 << "标签不存在！";
        QTest::newRow("rename an unknown tag")
            << QStringList{"rename-tag", "nope", "new"} << 1 << "标签不存在！";
        QTest::newRow("rename to a spaced name")
            << QStringList{"rename-tag", "work", "a b"} << 1 << "标签不能含有空格！";
        QTest::newRow("rename to nothing")
            << QStringList{"rename-tag", "work", ""} << 1 << "请输入标签！";
        QTest::newRow("show a file without a record")
            << QStringList{"show", "ghost.txt"} << 1 << "该文件没有标签记录！";
        QTest::newRow("find an unknown tag")
            << QStringList{"find", "work", "nope"} << 1 << "no such tag";
        QTest::newRow("no command") << QStringList{} << 2 << "no command given";
        QTest::newRow("unknown command") << QStringList{"list"} << 2 << "unknown command";
        QTest::newRow("too few arguments")
            << QStringList{"tag", "work"} << 2 << "usage: tag TAG FILE...";
        QTest::newRow("too many arguments") << QStringList{"show", "a", "b"} << 2 << "show FILE";
        QTest::newRow("unknown option") << QStringList{"--force", "tags"} << 2 << "--force";
        // cli() has already passed --data, so the one in this row is the second.
        QTest::newRow("--data twice") << QStringList{"--data", "x.json", "tags"} << 2 << "--data";
    }

    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        writeBytes(dataPath(), kStep7);
        const Outcome outcome = cli(arguments);
        QCOMPARE(outcome.exitCode, exitCode);
        // The text is decoded before the search, as the reasons include Chinese, while the raw
        // bytes serve as the failure message.
        QVERIFY2(QString::fromUtf8(outcome.err).contains(reason), outcome.err.constData());
        QCOMPARE(outcome.out, QByteArray());
        QCOMPARE(data(), kStep7);
    }

    void bulkTaggingKeepsOrderAndAddsNothingTwice() {
        writeBytes(dataPath(), kStep7);
        // The arguments mix new and known files, repetitions (new.txt and beach.jpg twice), a path
        // and a folder with a trailing slash, which becomes "dir". New files are appended in the
        // order of their first mention; known ones keep their places, so report.docx stays first
        // although it is named late.
        Outcome outcome = cli({"tag", "travel", "new.txt", "beach.jpg", "/photos/2026/a.jpg",
                               "new.txt", "dir/", "report.docx", "beach.jpg"});
        QVERIFY2(outcome.exitCode == 0, outcome.err.constData());
        // The files named are recorded, with each of their tags.
        QCOMPARE(
            data(),
            QByteArray(R"({"mark_all": ["work", "photo", "travel"], )"
                       R"("file_all": ["report.docx", "beach.jpg", "new.txt", "a.jpg", "dir"], )"
                       R"("mark": {"work": ["report.docx", "beach.jpg"], "photo": ["beach.jpg"], )"
                       R"("travel": ["report.docx", "beach.jpg", "new.txt", "a.jpg", "dir"]}, )"
                       R"("file": {"report.docx": ["work", "travel"], )"
                       R"("beach.jpg": ["photo", "work", "travel"], "new.txt": ["travel"], )"
                       R"("a.jpg": ["travel"], "dir": ["travel"]}})"));

        // Again: everything has it already, so the file stays byte for byte.
        const QByteArray tagged = data();
        // A repeated call must not append the tag or the names a second time, in any of the four
        // members.
        outcome = cli({"tag", "travel", "new.txt", "beach.jpg"});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(data(), tagged);

        // unknown.txt has no record. For untag that is nothing to remove and no error, unlike an
        // unknown tag, which is refused.
        outcome = cli({"untag", "work", "beach.jpg", "report.docx", "unknown.txt"});
        QVERIFY2(outcome.exitCode == 0, outcome.err.constData());
        QCOMPARE(cli({"show", "beach.jpg"}).out, QByteArray("photo\ntravel\n"));
        QCOMPARE(cli({"show", "report.docx"}).out, QByteArray("travel\n"));
        // Both files that had "work" have lost it, but the tag itself is still defined: an
        // undefined one would also print nothing, with exit code 1.
        QCOMPARE(cli({"find", "work"}).out, QByteArray());
    }

    // A file given tags is listed by name at once, as the search window's
    // file mode lists it: no sync between.
    void taggedFileIsListedAtOnce() {
        writeBytes(dataPath(), kStep7);
        QCOMPARE(cli({"tag", "travel", "/photos/2026/new.jpg"}).exitCode, 0);
        // Only the last part of the path is recorded, and it goes to the end of the list.
        QCOMPARE(cli({"files"}).out, QByteArray("report.docx\nbeach.jpg\nnew.jpg\n"));
        QVERIFY2(data().contains(R"("file_all": ["report.docx", "beach.jpg", "new.jpg"])") &&
                     data().contains(R"("travel": ["new.jpg"])"),
                 data().constData());
    }

    void namesOutsideAscii() {
        writeBytes(dataPath(), R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})");
        const QString tag = QStringLiteral("工作,\"引号\"\t😀");
        // A file name may contain a space, which a tag may not.
        const QString file = QStringLiteral("报告 2026.docx");
        QCOMPARE(cli({"add-tag", tag}).exitCode, 0);
        QCOMPARE(cli({"tag", tag, file}).exitCode, 0);
        // The tag as the text form writes it: escapes only.
        const QByteArray written = "\"\\u5de5\\u4f5c,\\\"\\u5f15\\u53f7\\\"\\t\\ud83d\\ude00\"";
        const QByteArray fileWritten = "\"\\u62a5\\u544a 2026.docx\"";
        QCOMPARE(data(), "{\"mark_all\": [" + written + "], \"file_all\": [" + fileWritten +
                             "], \"mark\": {" + written + ": [" + fileWritten + "]}, \"file\": {" +
                             fileWritten + ": [" + written + "]}}");
        // The plain output holds the name as it is, in UTF-8; with --json, below, it is escaped as
        // in data.json.
        QCOMPARE(cli({"find", tag}).out, (file + '\n').toUtf8());
        QCOMPARE(cli({"--json", "find", tag}).out, QByteArray(R"(["\u62a5\u544a 2026.docx"])"
                                                              "\n"));
        // A name that starts with "-" after "--".
        QCOMPARE(cli({"tag", tag, "--", "-x.txt"}).exitCode, 0);
        // Without "--" the name would be taken for an option. The tag printed also shows that its
        // tab and quotation marks come back unescaped.
        QCOMPARE(cli({"show", "--", "-x.txt"}).out, (tag + '\n').toUtf8());
    }

    void argumentThatIsNotUtf8() {
#ifdef Q_OS_WIN
        QSKIP("Windows hands the arguments over as UTF-16: there are no invalid bytes");
#endif
        writeBytes(dataPath(), kStep7);
        QProcess shell;
        // Goes through a shell because QProcess takes QStrings, which cannot carry a stray byte.
        // printf turns \377 into the byte 0xFF, which occurs nowhere in UTF-8. $0 and $1 are the
        // tool and data.json, and through exec the exit code is that of the tool itself.
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                           QStringLiteral("exec \"$0\" --data \"$1\" tag work "
                                                          "\"$(printf 'a\\377.jpg')\""),
                                           kCli, dataPath()});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitCode(), 1);
        QVERIFY(shell.readAllStandardError().contains("not valid UTF-8"));
        QCOMPARE(data(), kStep7);
    }

    // A data.json that cannot be used is reported with its path and left as it is.
    void unusableDataLeftAlone_data() {
        // `reason` is the part of the message that tells one cause from another. In the row
        // "missing", the null array stands for no file at all.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray(R"({"mark_all": ["work")") << "不是有效的 JSON";
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf") + kStep7 << "字节顺序标记";
        QTest::newRow("not UTF-8") << QByteArray("{\"mark_all\": [\"\xff\"]}") << "UTF-8";
        QTest::newRow("not an object") << QByteArray("[1, 2]") << "JSON 对象";
        QTest::newRow("members of other types")
            << QByteArray(R"({"mark_all": {}, "file_all": {}, "mark": [], "file": []})")
            << "data.json 中没有";
        QTest::newRow("missing") << QByteArray() << "不存在";
    }

    void unusableDataLeftAlone() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        // isNull() and not isEmpty(): an empty array would mean a file of no bytes, which is a
        // different case.
        const bool missing = content.isNull();
        // True for the two rows whose text is valid JSON with the wrong types: the list, and the
        // object whose members have the wrong kinds.
        const bool shapeOnly = content.startsWith('[') || content.contains("\"mark\": []");
        const QStringList reading[] = {{"tags"}, {"files"}, {"show", "a"}, {"find", "work"}};
        const QStringList changing[] = {{"add-tag", "x"},       {"delete-tag", "work"},
                                        {"set", "a", "work"},   {"tag", "work", "a"},
                                        {"untag", "work", "a"}, {"sync"}};
        QList<QStringList> commands(std::begin(reading), std::end(reading));
        if (!missing) // a missing file is the empty database to a change
            commands += QList<QStringList>(std::begin(changing), std::end(changing));
        // So a missing file is tried with 5 commands (four that read, and check), a text of the
        // wrong shape with 10, and an unreadable one with all 11.
        if (!shapeOnly) // check reports a wrong shape as its finding
            commands.append({"check"});
        // The content is written afresh for each command, so that a change made by one would not
        // hide or cause a failure in the next.
        for (const QStringList& arguments : commands) {
            if (!missing)
                writeBytes(dataPath(), content);
            const Outcome outcome = cli(arguments);
            const QString err = QString::fromUtf8(outcome.err);
            QVERIFY2(outcome.exitCode == 3, qPrintable(arguments.join(' ') + ": " + err));
            QVERIFY2(err.contains(reason) && err.contains(QDir::toNativeSeparators(dataPath())),
                     qPrintable(err));
            QCOMPARE(outcome.out, QByteArray());
            // Also covers the missing file: commands that only read must not create it.
            QCOMPARE(QFile::exists(dataPath()), !missing);
            if (!missing)
                QCOMPARE(data(), content);
        }
    }

    // A write that fails (here, past a file-size limit of nothing) leaves the
    // previous file whole.
    void failedWriteLeavesTheFile() {
#ifdef Q_OS_WIN
        QSKIP("needs a POSIX shell and its file size limit");
#endif
        writeBytes(dataPath(), kStep7);
        QProcess shell;
        // A write past the limit normally ends a process with SIGXFSZ. Ignoring the signal, which
        // exec passes on, makes the write fail with an error that the tool can report. The limit
        // applies to files only, so the message still gets through the pipe.
        shell.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("trap '' XFSZ; ulimit -f 0; exec \"$0\" --data \"$1\" tag "
                                    "work a.jpg"),
                     kCli, dataPath()});
        QVERIFY(shell.waitForFinished(60000));
        const QString err = QString::fromUtf8(shell.readAllStandardError());
        QVERIFY2(shell.exitCode() == 3, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("无法")) &&
                     err.contains(QDir::toNativeSeparators(dataPath())),
                 qPrintable(err));
        QCOMPARE(data(), kStep7);
    }

    // The index in mark_all[1] counts from 0 and means "a b". As text, check prints one line for
    // each of the three problems; as JSON, an array of objects in which "code" names the kind and
    // "where" the place. Finding problems gives exit code 1.
    void checkFindsProblemsWithoutChanging() {
        const QByteArray broken = R"({"mark_all": ["a", "a b"], "file_all": [], )"
                                  R"("mark": {"a": []}, "file": {"f": ["a", "z"]}})";
        writeBytes(dataPath(), broken);
        Outcome outcome = cli({"check"});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.out.count('\n'), 3);
        QVERIFY(outcome.out.contains(R"(mark_all[1]: 标签名 "a b" 含有空格。)"));
        outcome = cli({"check", "--json"});
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY(outcome.out.startsWith(R"([{"code": "spaced-tag", "where": "mark_all[1]")"));
        QCOMPARE(data(), broken);
    }

    // A member name given twice is reported at each repetition: the next write
    // would keep only the last value.
    void checkReportsRepeatedMembers() {
        // Three names are repeated: "x" inside the list of "g", "f" in "file", and mark_all at the
        // top. The unknown member "extra" appears once and is no repetition.
        const QByteArray repeated =
            R"({"mark_all": ["a"], "file_all": [], "mark": {"a": []}, "file": {"f": ["a"], )"
            R"("g": [{"x": 1, "y": 2, "x": 3}], "f": []}, "mark_all": ["a"], "extra": 1})";
        writeBytes(dataPath(), repeated);
        const Outcome outcome = cli({"check", "--json"});
        QCOMPARE(outcome.exitCode, 1);
        const QString out = QString::fromUtf8(outcome.out);
        // Reported in the order of the text: the second "x" comes before the second "f". Names
        // within the place stand in quotation marks, which the JSON output escapes in turn.
        const QString first = QString::fromUtf8(
            "[{\"code\": \"duplicate-member\", \"where\": \"file[\\\"g\\\"][0][\\\"x\\\"]\"");
        const QString second = QString::fromUtf8("\"where\": \"file[\\\"f\\\"]\"");
        QVERIFY2(out.startsWith(first), qPrintable(out));
        QVERIFY2(out.contains(second), qPrintable(out));
        QVERIFY2(out.contains(QString::fromUtf8("\"where\": \"mark_all\"")), qPrintable(out));
        // A name that appears twice counts once, at its second appearance.
        QCOMPARE(out.count(QStringLiteral("duplicate-member")), 3);
        QCOMPARE(data(), repeated);
    }

    void help() {
        const Outcome all = cli({"--help"});
        QCOMPARE(all.exitCode, 0);
        // The line break and two spaces before the command, and the space or line break after it,
        // make sure that the entry itself is found: "tag" alone would also match within "tags" and
        // "untag".
        for (const char* command : {"tags", "add-tag", "delete-tag", "set", "tag", "untag", "show",
                                    "files", "find", "sync", "check"})
            QVERIFY2(all.out.contains(QByteArray("\n  ") + command + ' ') ||
                         all.out.contains(QByteArray("\n  ") + command + '\n'),
                     command);
        const Outcome one = cli({"untag", "--help"});
        QCOMPARE(one.exitCode, 0);
        QVERIFY(one.out.contains("untag TAG FILE..."));
        QVERIFY(one.out.contains("Removes TAG from each file's tag list"));
        // Every command's help says what it does, in Chinese and in English.
        for (const char* command : {"tags", "add-tag", "delete-tag", "rename-tag", "set", "tag",
                                    "untag", "show", "files", "find", "where", "sync", "check"}) {
            const QByteArray text = cli({command, "--help"}).out;
            // The usage line comes first, then a blank line; what follows is the description.
            const QByteArray about = text.mid(text.indexOf("\n\n") + 2);
            const QString words = QString::fromUtf8(about);
            // One character from U+4E00 to U+9FFF, the main block of Chinese characters, is enough
            // to count as Chinese text.
            const bool chinese = std::any_of(words.begin(), words.end(), [](QChar c) {
                return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff;
            });
            QVERIFY2(chinese && about.count('\n') >= 2, command);
        }
        // The two ways to ask for the help of a command must print the same bytes.
        QCOMPARE(cli({"help", "untag"}).out, one.out);
        QVERIFY(all.out.contains("--version"));

        // The project's version, as the Windows resources carry it.
        const Outcome version = cli({"--version"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QByteArray("quorvel-cli " QUORVEL_VERSION "\n"));
        // None of these calls may create the data file that --data names.
        QVERIFY(!QFile::exists(dataPath()));
    }

    // find gives what the search window's filter lists, on a generated database.
    void findAgreesWithTheSearchWindow() {
        if (!QFile::exists(QStringLiteral(MAKE_DB_SCRIPT)))
            QSKIP("make_db.py is not available");
        TestProgramFolder program;
        // The outcome is not looked at: if the script could not run, there is no file, and the
        // check below skips the test. The number 12 is the count of tags that is expected further
        // down.
        runProgram(QStringLiteral("python3"),
                   {QStringLiteral(MAKE_DB_SCRIPT), "3000", "12", program.jsonPath()},
                   program.path());
        if (!QFile::exists(program.jsonPath()))
            QSKIP("python3 is not available");
        RecordingInteraction boxes;
        const QStringList tags =
            QString::fromUtf8(
                runProgram(kCli, {"--data", program.jsonPath(), "tags"}, program.path()).out)
                .split('\n', Qt::SkipEmptyParts);
        // Has to hold before the choices are made, since they use indices up to 11.
        QCOMPARE(tags.size(), 12);
        // One, two, three and five tags. They are mostly not in the order of definition, so that
        // the order of choosing is part of the comparison.
        const QList<QStringList> choices{{tags[0]},
                                         {tags[3], tags[1]},
                                         {tags[2], tags[5], tags[7]},
                                         {tags[11], tags[9], tags[6], tags[4], tags[0]}};
        for (const QStringList& chosen : choices) {
            // A new window for each choice, so that no tag stays selected from the one before.
            search_window window;
            QTest::mouseClick(window.pushButton_2, Qt::LeftButton);
            for (const QString& tag : chosen) {
                // The tag must be found exactly once; otherwise the click below could hit another
                // cell than the one meant.
                QCOMPARE(window.listWidget->findItems(tag, Qt::MatchExactly).size(), 1);
                QVERIFY(clickCell(window.listWidget, cellWithText(window.listWidget, tag)));
            }
            QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
            QStringList listed = texts(window.tableWidget);
            // With no match the table shows this sentence in place of files, whereas find prints
            // nothing. Both have to become an empty list to be comparable.
            if (listed == QStringList{QStringLiteral("未搜索到满足要求的文件！")})
                listed.clear();

            const Outcome found = runProgram(
                kCli, QStringList{"--data", program.jsonPath(), "find"} + chosen, program.path());
            QCOMPARE(found.exitCode, 0);
            // Compares the order as well as the names.
            QCOMPARE(QString::fromUtf8(found.out).split('\n', Qt::SkipEmptyParts), listed);
            // Keeps the comparison from passing only because both sides are empty: a single tag
            // must match more than ten files.
            if (chosen.size() == 1)
                QVERIFY(listed.size() > 10);
        }
        QVERIFY(boxes.notices.isEmpty());
    }
};

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
