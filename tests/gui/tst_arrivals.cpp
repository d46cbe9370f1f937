// Files handed to Quorvel from a command line: later starts of the real
// program hand their paths to the running one, which opens one editor for
// the files that arrive together.

#include "arrivingfiles.h"
#include "datawrites.h"
#include "dbaccess.h"
#include "edit_file_window.h"
#include "jsondata.h"
#include "jsontext.h"
#include "operations.h"
#include "pathsort.h"
#include "recordinginteraction.h"
#include "search_window.h"
#include "select_window.h"
#include "singleinstance.h"
#include "tagstore.h"
#include "testdata.h"
#include "views.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QUrl>
#include <QWindow>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

// The program folder of a test, with a copy of the real program in it, so
// that its starts use the test's data.json.
struct ProgramCopy {
    explicit ProgramCopy(const QByteArray& data) : folder(data) {
        QFile::copy(QStringLiteral(QUORVEL_PROGRAM), program());
    }
    QString program() const {
        return folder.filePath(QFileInfo(QStringLiteral(QUORVEL_PROGRAM)).fileName());
    }
    TestProgramFolder folder;
};

// A folder of empty files to tag.
struct Documents {
    explicit Documents(const QStringList& names) {
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
        }
    }
    QString path(const QString& name) const { return QDir::cleanPath(dir.filePath(name)); }
    QTemporaryDir dir;
};

// Starts of the program, each from `workingFolder`, offscreen.
class Starts {
public:
    ~Starts() {
        for (auto& process : processes_) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    QProcess* start(const QString& program, const QStringList& arguments,
                    const QString& workingFolder = QDir::tempPath()) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(workingFolder);
        process->start(program, arguments);
        processes_.push_back(std::move(process));
        return processes_.back().get();
    }
    // Whether every start has ended, by itself, with exit code 0.
    bool allEndedWell() const {
        for (const auto& process : processes_)
            if (process->state() != QProcess::NotRunning ||
                process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
                return false;
        return true;
    }
    bool allEnded() const {
        for (const auto& process : processes_)
            if (process->state() != QProcess::NotRunning)
                return false;
        return true;
    }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// The running program as this test plays it: the channel, and what opens
// editors for what arrives.
struct Running {
    explicit Running(const QString& dataPath) : instance(dataPath), arrivals(&mainWindow) {
        QObject::connect(&instance, &SingleInstance::received, &arrivals, &ArrivingFiles::arrive);
        arrivals.start();
    }
    SingleInstance instance;
    QWidget mainWindow;
    ArrivingFiles arrivals;
};

QStringList storedTags(const QString& dataPath, const QString& name) {
    return fileTags(JsonData::read_file(dataPath), name).value_or(QStringList{"-"});
}

} // namespace

class TestArrivals : public QObject {
    Q_OBJECT

private slots:
    void startsTogetherOpenOneEditor();
    void plainStartBringsTheMainWindowForward();
    void badPathsAreToldAndLeftOut();
    void manyRefusalsShareOneShortNotice();
    void droppedFilesOpenOneEditor();
    void laterStartsOpenAnotherEditor();
    void oneNameInTwoFoldersIsOneFile();
    void crashedRunDoesNotBlockTheNext();
};

// Three starts within a moment, as a right-click verb on three files gives
// them, and one of them with a path relative to its own working folder: one
// editor for the three files, whose one double-click tags all three in one
// write.
void TestArrivals::startsTogetherOpenOneEditor() {
    ProgramCopy copy(databaseWith({"work", "photo"}));
    Documents documents({"a.txt", "b 2.txt", "报告.docx"});
    RecordingInteraction ui;
    Running running(copy.folder.jsonPath());
    QCOMPARE(running.instance.role(), SingleInstance::Role::First);

    Starts starts;
    starts.start(copy.program(), {documents.path("a.txt")});
    starts.start(copy.program(), {QStringLiteral("b 2.txt")}, documents.dir.path());
    starts.start(copy.program(), {documents.path("报告.docx")});
    QTRY_VERIFY_WITH_TIMEOUT(starts.allEnded(), 30000);
    QVERIFY(starts.allEndedWell());
    QCoreApplication::processEvents(); // what the last start handed over

    QCOMPARE(running.arrivals.editors().size(), 1);
    edit_file_window* editor = running.arrivals.editors().front();
    QVERIFY(editor->isVisible());
    QStringList names = editor->fileNames();
    names.sort();
    QVERIFY2(names == QStringList({"a.txt", "b 2.txt", "报告.docx"}),
             qPrintable(names.join('|') + " / " + ui.notices.join('|')));
    QCOMPARE(editor->label->text(), QStringLiteral("3 个文件"));
    QVERIFY(ui.notices.isEmpty());

    DataWrites writes(copy.folder.path());
    QVERIFY(doubleClickCell(editor->tableWidget, cellWithText(editor->tableWidget, "work")));
    for (const QString& name : names)
        QCOMPARE(storedTags(copy.folder.jsonPath(), name), QStringList{"work"});
    if (writes.available())
        QCOMPARE(writes.count(), 1);
    QCOMPARE(texts(editor->tableWidget_2), QStringList{"work"});
    // The search window lists them by name at once, with no save in the
    // folder window.
    search_window search;
    QStringList listed = texts(search.fileList);
    listed.sort();
    QCOMPARE(listed, names);
    // Where they were found is recorded, for the search window.
    QCOMPARE(TagStore::ofProgram().knownFolders(QStringLiteral("b 2.txt")),
             QStringList{documents.dir.path()});
}

void TestArrivals::plainStartBringsTheMainWindowForward() {
    ProgramCopy copy(databaseWith({"work"}));
    RecordingInteraction ui;
    Running running(copy.folder.jsonPath());
    QVERIFY(!running.mainWindow.isVisible());
    Starts starts;
    starts.start(copy.program(), {});
    QTRY_VERIFY_WITH_TIMEOUT(starts.allEnded(), 30000);
    QVERIFY(starts.allEndedWell());
    QVERIFY(running.mainWindow.isVisible());
    QVERIFY(running.arrivals.editors().isEmpty());
}

// An empty argument and a path that is not there are told and left out;
// nothing is written for them.
void TestArrivals::badPathsAreToldAndLeftOut() {
    ProgramCopy copy(databaseWith({"work"}));
    Documents documents({"a.txt"});
    RecordingInteraction ui;
    Running running(copy.folder.jsonPath());
    const QString missing = documents.path("gone.txt");
    Starts starts;
    starts.start(copy.program(), {QString(), missing, documents.path("a.txt")});
    QTRY_VERIFY_WITH_TIMEOUT(starts.allEnded(), 30000);
    QVERIFY(starts.allEndedWell());

    QTRY_COMPARE(ui.notices,
                 QStringList{QStringLiteral("以下路径无法编辑标签，已略过：\n（空的路径）\n") +
                             QDir::toNativeSeparators(missing) + QStringLiteral("（不存在）")});
    QCOMPARE(running.arrivals.editors().size(), 1);
    edit_file_window* editor = running.arrivals.editors().front();
    QCOMPARE(editor->fileNames(), QStringList{"a.txt"});
    QCOMPARE(editor->label->text(), QStringLiteral("a.txt"));
    QVERIFY(doubleClickCell(editor->tableWidget, cellWithText(editor->tableWidget, "work")));
    QCOMPARE(storedTags(copy.folder.jsonPath(), "a.txt"), QStringList{"work"});
    QCOMPARE(storedTags(copy.folder.jsonPath(), "gone.txt"), QStringList{"-"});
    QCOMPARE(storedTags(copy.folder.jsonPath(), ""), QStringList{"-"});
}

// Files that arrive apart, well after the gathering time, open an editor each.
// Twenty starts with bad paths, arriving together: one notice, which names
// ten of the sixty paths and counts the rest; all are in its details.
void TestArrivals::manyRefusalsShareOneShortNotice() {
    ProgramCopy copy(databaseWith({"work"}));
    Documents documents({});
    RecordingInteraction ui;
    Running running(copy.folder.jsonPath());
    QStringList all;
    for (int start = 0; start < 20; ++start) {
        QStringList paths;
        for (int i = 0; i < 3; ++i)
            paths << documents.path(QStringLiteral("gone-%1-%2.txt").arg(start).arg(i));
        running.arrivals.arrive(paths);
        for (const QString& path : paths)
            all << QDir::toNativeSeparators(path) + QStringLiteral("（不存在）");
    }

    QTRY_COMPARE(ui.notices.size(), 1);
    QTest::qWait(2 * ArrivingFiles::kGatherMs);
    QCOMPARE(ui.notices.size(), 1);
    const QStringList lines = ui.notices.first().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 1 + kRefusalsNamed + 1);
    QCOMPARE(lines.mid(1, kRefusalsNamed), all.mid(0, kRefusalsNamed));
    QCOMPARE(lines.last(), QStringLiteral("以及其他 50 个"));
    QCOMPARE(ui.noticeDetails.first().split(QLatin1Char('\n')), all);
}

namespace {

// A drag of `paths` from the file manager, let go over the middle of
// `window`, as Qt's drag and drop delivers it: to the window, which hands it
// to the widget under the pointer that takes drops. Whether it was taken.
bool dropOn(QWidget* window, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QWindow* handle = window->windowHandle();
    if (!handle)
        return false;
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &drop);
    return drop.isAccepted();
}

} // namespace

// Three files dropped on the main window open one editor for them, as a
// start with their paths does; two more dropped on the editor join them, a
// path that is gone told; a drop of no local file is not taken.
void TestArrivals::droppedFilesOpenOneEditor() {
    ProgramCopy copy(databaseWith({"work"}));
    Documents documents({"a.txt", "b.txt", "c.txt", "d.txt"});
    RecordingInteraction ui;
    select_window window;
    ArrivingFiles arrivals(&window);
    QObject::connect(&window, &select_window::filesDropped, &arrivals, &ArrivingFiles::arrive);
    arrivals.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(dropOn(&window, {documents.path("a.txt"), documents.path("b.txt"),
                             documents.path("c.txt")}));

    QCOMPARE(arrivals.editors().size(), 1);
    edit_file_window* editor = arrivals.editors().front();
    QCOMPARE(editor->fileNames(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    QVERIFY(QTest::qWaitForWindowExposed(editor));

    QVERIFY(dropOn(editor, {documents.path("d.txt"), documents.path("gone.txt")}));
    QCOMPARE(arrivals.editors().size(), 1);
    QCOMPARE(editor->fileNames(), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));
    QCOMPARE(ui.notices.size(), 1);
    QVERIFY2(ui.notices[0].contains(QDir::toNativeSeparators(documents.path("gone.txt"))),
             qPrintable(ui.notices[0]));
    QVERIFY(doubleClickCell(editor->tableWidget, cellWithText(editor->tableWidget, "work")));
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        QCOMPARE(storedTags(copy.folder.jsonPath(), name), QStringList{"work"});

    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    QDragEnterEvent enter(window.rect().center(), Qt::CopyAction, &text, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &enter);
    QVERIFY(!enter.isAccepted());
}

void TestArrivals::laterStartsOpenAnotherEditor() {
    ProgramCopy copy(databaseWith({"work"}));
    Documents documents({"a.txt", "b.txt"});
    RecordingInteraction ui;
    Running running(copy.folder.jsonPath());
    for (const QString name : {"a.txt", "b.txt"}) {
        Starts starts;
        starts.start(copy.program(), {documents.path(name)});
        QTRY_VERIFY_WITH_TIMEOUT(starts.allEnded(), 30000);
        QVERIFY(starts.allEndedWell());
        QTest::qWait(ArrivingFiles::kGatherMs + 200);
    }
    QCOMPARE(running.arrivals.editors().size(), 2);
    QCOMPARE(running.arrivals.editors()[0]->fileNames(), QStringList{"a.txt"});
    QCOMPARE(running.arrivals.editors()[1]->fileNames(), QStringList{"b.txt"});
    // The second stands a step away from the first, never right over it.
    const QPoint first = running.arrivals.editors()[0]->pos();
    const QPoint second = running.arrivals.editors()[1]->pos();
    QVERIFY2(first != second, qPrintable(QString("both at %1,%2").arg(first.x()).arg(first.y())));
}

// A name found in two folders is one key of `file`: the editor counts it
// once, and every other file keeps its own list.
void TestArrivals::oneNameInTwoFoldersIsOneFile() {
    TestProgramFolder folder(
        databaseWith({"work", "photo"}, {{"a.txt", {"work"}}, {"b.txt", {"photo"}}}));
    Documents first({"a.txt", "b.txt"});
    Documents second({"a.txt"});
    RecordingInteraction ui;
    QWidget mainWindow;
    ArrivingFiles arrivals(&mainWindow);
    arrivals.start();
    arrivals.arrive({first.path("a.txt"), second.path("a.txt"), first.path("b.txt")});
    QCOMPARE(arrivals.editors().size(), 1);
    const edit_file_window* editor = arrivals.editors().front();
    QCOMPARE(editor->fileNames(), QStringList({"a.txt", "b.txt"}));
    QCOMPARE(editor->label->text(), QStringLiteral("2 个文件"));
    QCOMPARE(texts(editor->tableWidget_2), QStringList({"work（1/2）", "photo（1/2）"}));
    QVERIFY(ui.notices.isEmpty());
}

// A running Quorvel killed outright leaves its channel behind; the next start
// runs all the same, and takes what later starts hand over.
void TestArrivals::crashedRunDoesNotBlockTheNext() {
    ProgramCopy copy(databaseWith({"work"}));
    Documents documents({"a.txt"});
    RecordingInteraction ui;
    {
        Starts crashed;
        QProcess* first = crashed.start(QStringLiteral(INSTANCE_HOLDER), {copy.folder.jsonPath()});
        QVERIFY(first->waitForReadyRead(30000));
        QCOMPARE(first->readAllStandardOutput().trimmed(), QByteArray("running"));
        first->kill();
        QVERIFY(first->waitForFinished(10000));
    }
    Running running(copy.folder.jsonPath());
    QCOMPARE(running.instance.role(), SingleInstance::Role::First);
    Starts starts;
    starts.start(copy.program(), {documents.path("a.txt")});
    QTRY_VERIFY_WITH_TIMEOUT(starts.allEnded(), 30000);
    QVERIFY(starts.allEndedWell());
    QCOMPARE(running.arrivals.editors().size(), 1);
}

QTEST_MAIN(TestArrivals)
#include "tst_arrivals.moc"
