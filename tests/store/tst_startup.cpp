// Start-up: the real program finds its files beside itself, creates the empty
// database, and never overwrites a data.json it cannot use.

#include "apppaths.h"
#include "jsontext.h"
#include "recordinginteraction.h"
#include "startupcheck.h"
#include "storeerror.h"
#include "tagstore.h"
#include "testdata.h"

#include <QProcess>
#include <QtTest>

namespace {

// A copy of the program with its Qss folder as deployed, in a folder of its own.
class InstalledProgram {
public:
    InstalledProgram() {
        QVERIFY(QFile::copy(QStringLiteral(QUORVEL_PROGRAM), program()));
        const QString source = QStringLiteral(DEPLOYED_QSS_DIR);
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to =
                dir.filePath(QStringLiteral("Qss/") + QDir(source).relativeFilePath(from));
            QDir().mkpath(QFileInfo(to).path());
            QVERIFY(QFile::copy(from, to));
        }
    }
    // quorvel, or quorvel.exe on Windows.
    QString program() const {
        return dir.filePath(QFileInfo(QStringLiteral(QUORVEL_PROGRAM)).fileName());
    }
    QString data() const { return dir.filePath(QStringLiteral("data.json")); }

    QTemporaryDir dir;
};

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run {
    bool ready = false;   // `ready` came true
    bool running = false; // the program was still running when it was ended
};

// Starts the program offscreen from another current folder and ends it once
// `ready` holds (or after the timeout).
Run runUntil(const QString& program, const QStringList& extraPath,
             const std::function<bool()>& ready, int timeoutMs = 10000) {
    QTemporaryDir elsewhere;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!extraPath.isEmpty())
        environment.insert(QStringLiteral("PATH"), extraPath.join(QLatin1Char(':')) +
                                                       QLatin1Char(':') +
                                                       environment.value(QStringLiteral("PATH")));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(elsewhere.path());
    // A bare name is looked up in the child's PATH, as a shell would, by env.
    if (program.contains(QLatin1Char('/')))
        process.start(program, QStringList());
    else
        process.start(QStringLiteral("env"), {program});
    if (!process.waitForStarted(5000))
        return {};
    QElapsedTimer timer;
    timer.start();
    Run run;
    while (timer.elapsed() < timeoutMs && process.state() == QProcess::Running) {
        if ((run.ready = ready()))
            break;
        QTest::qWait(50);
    }
    run.running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(5000);
    run.ready = run.ready || ready();
    return run;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void pathsUseTheSystemSeparator_data();
    void pathsUseTheSystemSeparator();
    void createsTheEmptyDatabaseBesideTheProgram_data();
    void createsTheEmptyDatabaseBesideTheProgram();
    void leavesAnExistingFileUntouched_data();
    void leavesAnExistingFileUntouched();
    void brokenFileCanBeMovedAside();
    void brokenFileKeptWhenTheUserQuits();
    void checkFollowsTheFirstPaint();
    void jsonThatIsNoDatabaseIsOfferedToMoveAside_data();
    void jsonThatIsNoDatabaseIsOfferedToMoveAside();
    void unwritableFolderEndsWithAnError();
    void linkLeadingNowhereIsRefused_data();
    void linkLeadingNowhereIsRefused();
};

void TestStartup::pathsUseTheSystemSeparator_data() {
    QTest::addColumn<QString>("folder"); // as Qt gives the program's folder
    QTest::addColumn<QStringList>("expected");
#ifdef Q_OS_WIN
    QTest::newRow("drive") << "C:/Program Files/Quorvel"
                           << QStringList{"C:\\Program Files\\Quorvel",
                                          "C:\\Program Files\\Quorvel\\Qss\\qss.css",
                                          "C:\\Program Files\\Quorvel\\data.json",
                                          "C:\\Program Files\\Quorvel\\Qss\\icon\\tag.ico"};
    QTest::newRow("drive root") << "D:/"
                                << QStringList{"D:\\", "D:\\Qss\\qss.css", "D:\\data.json",
                                               "D:\\Qss\\icon\\tag.ico"};
#else
    QTest::newRow("folder") << "/opt/quorvel"
                            << QStringList{"/opt/quorvel", "/opt/quorvel/Qss/qss.css",
                                           "/opt/quorvel/data.json",
                                           "/opt/quorvel/Qss/icon/tag.ico"};
#endif
}

// curpath and the three paths beside the program, in the system's own form.
void TestStartup::pathsUseTheSystemSeparator() {
    QFETCH(QString, folder);
    QFETCH(QStringList, expected);
    const AppPaths paths = AppPaths::forFolder(folder);
    QCOMPARE((QStringList{paths.curpath, paths.cfgpath, paths.json_path, paths.icon_path}),
             expected);
}

void TestStartup::createsTheEmptyDatabaseBesideTheProgram_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("by its absolute path, from another folder") << "path";
    QTest::newRow("through a symbolic link in another folder") << "link";
    QTest::newRow("by name through PATH") << "PATH";
}

void TestStartup::createsTheEmptyDatabaseBesideTheProgram() {
    QFETCH(QString, how);
#ifdef Q_OS_WIN
    if (how != QLatin1String("path"))
        QSKIP("Windows starts programs by path: a shortcut is no link, and a bare name is "
              "looked up in the starting program's PATH");
#endif
    InstalledProgram installed;
    QTemporaryDir linkFolder;
    QString command = installed.program();
    QStringList path;
    if (how == QLatin1String("link")) {
        command = linkFolder.filePath(QStringLiteral("tags"));
        QVERIFY(QFile::link(installed.program(), command));
    } else if (how == QLatin1String("PATH")) {
        command = QStringLiteral("quorvel");
        path << installed.dir.path();
    }
    QVERIFY(
        runUntil(command, path, [&] { return contentOf(installed.data()).size() == 56; }).ready);
    QCOMPARE(contentOf(installed.data()), QByteArray(kEmptyDatabaseText));
    QVERIFY(!QFile::exists(linkFolder.filePath(QStringLiteral("data.json"))));
}

void TestStartup::leavesAnExistingFileUntouched_data() {
    QTest::addColumn<QByteArray>("content");
    // The real program asks in a message box; nobody answers, and the file stays.
    QTest::newRow("well-formed, not an object") << QByteArray("[1, 2,\n 3]  ");
    QTest::newRow("broken") << QByteArray("{\"mark_all\": [\"a\"");
}

void TestStartup::leavesAnExistingFileUntouched() {
    QFETCH(QByteArray, content);
    InstalledProgram installed;
    QFile file(installed.data());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    const auto never = [] { return false; };
    // Still running at the check: a program that ended at once, or crashed,
    // shows nothing about what it does with the file.
    QVERIFY2(runUntil(installed.program(), {}, never, 1500).running,
             "the program ended before the check");
    QCOMPARE(contentOf(installed.data()), content);
    QCOMPARE(QDir(installed.dir.path()).entryList(QDir::Files).size(), 2); // program and data.json
}

void TestStartup::brokenFileCanBeMovedAside() {
    TestProgramFolder folder;
    folder.writeData("\xef\xbb\xbf{}");
    RecordingInteraction boxes;
    boxes.choice = 1; // move aside and start empty
    QCOMPARE(checkDataFileAtStartup(nullptr), std::nullopt);
    QCOMPARE(boxes.questions.size(), 1);
    QVERIFY(boxes.questions[0].contains(QDir::toNativeSeparators(folder.jsonPath())));
    QVERIFY(boxes.questions[0].contains(QStringLiteral("BOM")));
    QCOMPARE(folder.readData(), QByteArray(kEmptyDatabaseText));

    const QStringList aside =
        QDir(folder.path()).entryList({QStringLiteral("data-broken-*.json")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^data-broken-\\d{8}-\\d{6}\\.json$"))
                .match(aside[0])
                .hasMatch());
    QCOMPARE(contentOf(folder.filePath(aside[0])), QByteArray("\xef\xbb\xbf{}"));
    QCOMPARE(boxes.notices.size(), 1);
    QVERIFY(boxes.notices[0].contains(aside[0]));
}

void TestStartup::brokenFileKeptWhenTheUserQuits() {
    TestProgramFolder folder;
    folder.writeData("{oops");
    RecordingInteraction boxes;
    for (int answer : {0, -1}) { // "退出", or the box closed
        boxes.choice = answer;
        QCOMPARE(checkDataFileAtStartup(nullptr), std::optional<int>(1));
        QCOMPARE(folder.readData(), QByteArray("{oops"));
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.json")});
}

// The program's start paints its main window first: the check runs off its
// thread, and only then is a broken file offered to be moved aside.
void TestStartup::checkFollowsTheFirstPaint() {
    TestProgramFolder folder;
    folder.writeData("{oops");
    RecordingInteraction boxes;
    boxes.choice = 1; // move aside and start empty
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool answered = false;
    std::optional<int> exitCode = 0;
    checkDataFileInTheBackground(&window, [&](std::optional<int> code) {
        answered = true;
        exitCode = code;
    });
    QVERIFY2(!answered && boxes.questions.isEmpty(), "the check held the window's thread");
    QTRY_VERIFY(answered);
    QCOMPARE(exitCode, std::nullopt);
    QCOMPARE(boxes.questions.size(), 1);
    QCOMPARE(folder.readData(), QByteArray(kEmptyDatabaseText));

    // Quitting instead: the program is told to end, and the file stays.
    folder.writeData("{oops");
    boxes.choice = 0;
    answered = false;
    checkDataFileInTheBackground(&window, [&](std::optional<int> code) {
        answered = true;
        exitCode = code;
    });
    QTRY_VERIFY(answered);
    QCOMPARE(exitCode, std::optional<int>(1));
    QCOMPARE(folder.readData(), QByteArray("{oops"));
}

void TestStartup::jsonThatIsNoDatabaseIsOfferedToMoveAside_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason"); // empty: the file is the database, and no box shows
    QTest::addColumn<bool>("kept");        // the windows keep the database in memory
    // Each case both ways: read for the check, or held by the windows' database.
    for (const bool kept : {false, true}) {
        const auto newRow = [kept](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QString::fromUtf8(name) + (kept ? " (kept)" : "")));
        };
        newRow("a list") << QByteArray("[1, 2]") << QStringLiteral("内容不是 JSON 对象。") << kept;
        newRow("a text") << QByteArray("\"data\"") << QStringLiteral("内容不是 JSON 对象。") << kept;
        newRow("an empty object")
            << QByteArray("{}") << QStringLiteral("mark_all：缺少这个成员。") << kept;
        newRow("a member of another type")
            << QByteArray(R"({"mark_all": [], "file_all": [], "mark": [], "file": {}})")
            << QStringLiteral("mark：应为对象，实为列表。") << kept;
        newRow("repeated member, the last one counts")
            << QByteArray(R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}, "file": 1})")
            << QStringLiteral("file：应为对象，实为数字。") << kept;
        newRow("the database, members in another order")
            << QByteArray(R"({"file": {"a": ["x"]}, "mark": {"x": []}, "file_all": [], )"
                          R"("mark_all": ["x"], "extra": null})")
            << QString() << kept;
        newRow("the database as written")
            << QByteArray(R"({"mark_all": ["x"], "file_all": ["a"], "mark": {"x": ["a"]}, )"
                          R"("file": {"a": ["x"]}})")
            << QString() << kept;
        // What is inside the members is no start-up matter.
        newRow("the database, odd inside")
            << QByteArray(R"({"mark_all": [1], "file_all": [], "mark": {}, "file": {}})")
            << QString() << kept;
    }
}

// A data.json that is JSON but not the database is met like a broken one:
// the user may move it aside and start with the empty database.
void TestStartup::jsonThatIsNoDatabaseIsOfferedToMoveAside() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(bool, kept);
    TestProgramFolder folder;
    folder.writeData(content);
    if (kept)
        TagStore::ofProgram().keepBetweenCalls();
    RecordingInteraction boxes;
    boxes.choice = 1; // move aside and start empty
    QCOMPARE(checkDataFileAtStartup(nullptr), std::nullopt);
    if (reason.isEmpty()) {
        QCOMPARE(boxes.everything(), QStringList());
        QCOMPARE(folder.readData(), content);
        return;
    }
    QCOMPARE(boxes.questions.size(), 1);
    QVERIFY2(boxes.questions[0].contains(reason), qPrintable(boxes.questions[0]));
    QVERIFY(boxes.questions[0].contains(QDir::toNativeSeparators(folder.jsonPath())));
    QCOMPARE(folder.readData(), QByteArray(kEmptyDatabaseText));
    const QStringList aside =
        QDir(folder.path()).entryList({QStringLiteral("data-broken-*.json")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(contentOf(folder.filePath(aside[0])), content);
}

void TestStartup::unwritableFolderEndsWithAnError() {
    TestProgramFolder folder;
    // A program folder that cannot take the file: data.json's folder is missing.
    setAppPaths(AppPaths::forFolder(folder.filePath(QStringLiteral("gone"))));
    RecordingInteraction boxes;
    QCOMPARE(checkDataFileAtStartup(nullptr), std::optional<int>(1));
    QCOMPARE(boxes.notices.size(), 1);
    QVERIFY(boxes.notices[0].contains(QStringLiteral("无法创建数据文件")));
    QVERIFY(boxes.notices[0].contains(QDir::toNativeSeparators(appPaths().json_path)));
}

void TestStartup::linkLeadingNowhereIsRefused_data() {
    QTest::addColumn<QString>("target"); // relative to the program folder
    QTest::addColumn<QString>("also");   // a link made beside it, to `target` itself: a loop
    QTest::newRow("target missing") << "unplugged/data.json" << QString();
    QTest::newRow("link to itself") << "data.json" << QString();
    QTest::newRow("loop of two") << "other.json" << "data.json";
}

// data.json a link to a drive not plugged in, or links in a loop: the start
// says so, naming the link and its target, and quits; the store refuses
// every change, the command line's too; nothing takes the link's place.
void TestStartup::linkLeadingNowhereIsRefused() {
#ifdef Q_OS_WIN
    QSKIP("links are made otherwise on Windows");
#endif
    QFETCH(QString, target);
    QFETCH(QString, also);
    TestProgramFolder folder;
    folder.removeData();
    QVERIFY(QFile::link(folder.filePath(target), folder.jsonPath()));
    if (!also.isEmpty())
        QVERIFY(QFile::link(folder.filePath(also), folder.filePath(target)));
    const auto linkStands = [&] {
        return QFileInfo(folder.jsonPath()).isSymLink() &&
               QFileInfo(folder.jsonPath()).symLinkTarget() == folder.filePath(target);
    };
    const QStringList entries = QDir(folder.path()).entryList(QDir::AllEntries | QDir::System |
                                                              QDir::NoDotAndDotDot);

    RecordingInteraction boxes;
    QCOMPARE(checkDataFileAtStartup(nullptr), std::optional<int>(1));
    QCOMPARE(boxes.questions, QStringList());
    QCOMPARE(boxes.notices.size(), 1);
    QVERIFY2(boxes.notices[0].contains(folder.jsonPath()) &&
                 boxes.notices[0].contains(folder.filePath(target)),
             qPrintable(boxes.notices[0]));
    QVERIFY(linkStands());

    TagStore store(folder.jsonPath(), TagStore::WhenMissing::CreateEmpty);
    const std::vector<std::function<void()>> calls{
        [&] { store.addTags({"work"}); },
        [&] { store.tagFiles(TagChange::Add, "work", {"a"}); },
        [&] { store.updateDerivedLists(); },
        [&] { store.tagsCreatingFile(); },
        [&] { store.tags(); },
    };
    for (const auto& call : calls) {
        try {
            call();
            QFAIL("a link leading nowhere was taken");
        } catch (const StoreError& error) {
            QCOMPARE(error.kind(), StoreError::Kind::BrokenLink);
        }
        QVERIFY(linkStands());
    }
    QStringList now = QDir(folder.path()).entryList(QDir::AllEntries | QDir::System |
                                                    QDir::NoDotAndDotDot);
    now.removeAll(QStringLiteral("data.json.lock"));
    QCOMPARE(now, entries);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
