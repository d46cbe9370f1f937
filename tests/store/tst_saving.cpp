// Saving never loses data: writers wait for each other, a writer that dies
// has let the lock go, a lock file that cannot serve is refused at once, and
// a save that fails says so and leaves data.json as it was.

#include "add_window.h"
#include "apppaths.h"
#include "datafilelock.h"
#include "jsondata.h"
#include "jsontext.h"
#include "recordinginteraction.h"
#include "startupcheck.h"
#include "storeerror.h"
#include "tagstore.h"
#include "testdata.h"

#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

const QString kCli = QStringLiteral(QUORVEL_CLI);
const QByteArray kSample =
    R"({"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {"a.jpg": ["work"]}})";

QStringList storedTags(const QString& path) {
    const Database database = JsonData::read_file(path);
    QStringList tags;
    for (const auto& tag : database.at("mark_all").as_array())
        tags << QString::fromStdString(std::string(tag.as_string()));
    return tags;
}

// Runs quorvel-cli in `workers` processes side by side, each `rounds` times in
// a row, while the event loop runs (so that windows can work meanwhile).
class CliWorkers {
public:
    using Arguments = std::function<QStringList(int worker, int round)>;

    CliWorkers(int workers, int rounds, Arguments arguments)
        : rounds_(rounds), arguments_(std::move(arguments)) {
        for (int worker = 0; worker < workers; ++worker) {
            processes_.push_back(std::make_unique<QProcess>());
            QProcess* process = processes_.back().get();
            QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                             [this, worker, process](int code, QProcess::ExitStatus status) {
                                 if (status != QProcess::NormalExit || code != 0)
                                     failures << QString::fromUtf8(process->readAllStandardError());
                                 next(worker);
                             });
            next(worker);
        }
    }

    bool done() const { return finished_ == int(processes_.size()); }

    QStringList failures;

private:
    void next(int worker) {
        const int round = rounds_done_[worker]++;
        if (round == rounds_) {
            ++finished_;
            return;
        }
        processes_[worker]->start(kCli, arguments_(worker, round));
    }

    int rounds_;
    Arguments arguments_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    QHash<int, int> rounds_done_;
    int finished_ = 0;
};

// Starts a writer that takes the data file's lock and keeps it until killed.
bool startLockHolder(QProcess& holder, const QString& dataPath) {
    holder.start(QStringLiteral(LOCK_HOLDER), {dataPath});
    return holder.waitForReadyRead(30000) &&
           holder.readAllStandardOutput().trimmed() == QByteArray("locked");
}

struct Timed {
    int exitCode = -1;
    QString err;
    qint64 ms = 0;
};

// quorvel-cli add-tag, timed as a whole process.
Timed addTagByCommandLine(const QString& dataPath, const QString& tag) {
    QElapsedTimer timer;
    timer.start();
    QProcess cli;
    cli.start(kCli, {QStringLiteral("--data"), dataPath, QStringLiteral("add-tag"), tag});
    Timed result;
    if (!cli.waitForFinished(60000))
        return result;
    result.exitCode = cli.exitCode();
    result.err = QString::fromUtf8(cli.readAllStandardError());
    result.ms = timer.elapsed();
    return result;
}

#ifdef Q_OS_WIN
constexpr int kRounds = 10; // a process start under Wine is slow; Linux runs 50
#else
constexpr int kRounds = 50;
#endif

} // namespace

class TestSaving : public QObject {
    Q_OBJECT

private slots:
    void concurrentWritersLoseNothing();
    void windowSavesWhileTheCommandLineWrites();
    void busyLockEndsWithAClearMessage();
    void deadWriterHasReleasedTheLock();
    void waiterIsWokenWhenTheHolderDies();
    void placesRecordWaitsForTheLock();
    void anyLockFileContentServes_data();
    void anyLockFileContentServes();
    void unusableLockFileIsRefusedAtOnce_data();
    void unusableLockFileIsRefusedAtOnce();
    void readOnlyDataFileIsRefused();
    void leftoverTemporaryFilesAreRemoved();
    void startupWhileAnotherCreatesTheFile();
    void replaceWaitsBrieflyForAReader_data();
    void replaceWaitsBrieflyForAReader();
};

// 8 processes add 50 tags each, all at once: every tag arrives.
void TestSaving::concurrentWritersLoseNothing() {
    TestProgramFolder folder;
    folder.writeData(kEmptyDatabaseText);
    CliWorkers workers(8, kRounds, [&](int worker, int round) {
        return QStringList{QStringLiteral("--data"), folder.jsonPath(), QStringLiteral("add-tag"),
                           QStringLiteral("p%1_%2").arg(worker).arg(round)};
    });
    QTRY_VERIFY_WITH_TIMEOUT(workers.done(), 600000);
    QCOMPARE(workers.failures, QStringList());

    const QStringList tags = storedTags(folder.jsonPath());
    QCOMPARE(tags.size(), 8 * kRounds);
    QCOMPARE(QSet<QString>(tags.begin(), tags.end()).size(), 8 * kRounds);
    QCOMPARE(folder.otherEntries(), QStringList());
}

// The tag window saves ten tags while two command lines tag files: the
// window's tags and every file's tag are all there at the end.
void TestSaving::windowSavesWhileTheCommandLineWrites() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    RecordingInteraction ui;
    add_window window;
    CliWorkers workers(2, kRounds, [&](int worker, int round) {
        return QStringList{QStringLiteral("--data"), folder.jsonPath(), QStringLiteral("tag"),
                           QStringLiteral("work"),
                           QStringLiteral("f%1_%2.jpg").arg(worker).arg(round)};
    });
    for (int i = 0; i < 10; ++i) {
        window.lineEdit->setText(QStringLiteral("window%1").arg(i));
        QTest::mouseClick(window.pushButton, Qt::LeftButton);
        QTest::qWait(20);
    }
    QTRY_VERIFY_WITH_TIMEOUT(workers.done(), 600000);
    QCOMPARE(workers.failures, QStringList());
    QCOMPARE(ui.notices, QStringList());

    const Database database = JsonData::read_data();
    QStringList expectedTags{"work"};
    for (int i = 0; i < 10; ++i)
        expectedTags << QStringLiteral("window%1").arg(i);
    QCOMPARE(storedTags(folder.jsonPath()), expectedTags);
    const auto& files = database.at("file").as_object();
    QCOMPARE(int(files.size()), 1 + 2 * kRounds);
    for (int worker = 0; worker < 2; ++worker)
        for (int round = 0; round < kRounds; ++round) {
            const std::string name =
                QStringLiteral("f%1_%2.jpg").arg(worker).arg(round).toStdString();
            QVERIFY2(files.contains(name), name.c_str());
        }
}

// While another writer holds the lock, a change waits about ten seconds and
// then gives up with a message, exit code 3, and nothing written.
void TestSaving::busyLockEndsWithAClearMessage() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    QProcess holder;
    QVERIFY(startLockHolder(holder, folder.jsonPath()));

    try {
        DataFileLock lock(folder.jsonPath(), 300);
        QFAIL("the lock was taken twice");
    } catch (const StoreError& error) {
        QCOMPARE(error.kind(), StoreError::Kind::Busy);
        QVERIFY(error.message().contains(QDir::toNativeSeparators(folder.jsonPath())));
    }

    const Timed late = addTagByCommandLine(folder.jsonPath(), QStringLiteral("late"));
    QCOMPARE(late.exitCode, 3);
    QVERIFY2(late.err.contains(QStringLiteral("另一个程序正在使用数据文件")) &&
                 late.err.contains(QStringLiteral("another program is using the data file")),
             qPrintable(late.err));
    QVERIFY2(late.ms >= 9000, "gave up before waiting");
    QCOMPARE(folder.readData(), kSample);

    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
}

// A writer that dies holding the lock has released it: the next one goes on
// at once, on the same lock file.
void TestSaving::deadWriterHasReleasedTheLock() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    QProcess holder;
    QVERIFY(startLockHolder(holder, folder.jsonPath()));
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(QFile::exists(DataFileLock::lockPathFor(folder.jsonPath())));

    const Timed after = addTagByCommandLine(folder.jsonPath(), QStringLiteral("after"));
    QVERIFY2(after.exitCode == 0, qPrintable(after.err));
    QVERIFY2(after.ms < 9000, "waited for a dead writer");
    QCOMPARE(storedTags(folder.jsonPath()), (QStringList{"work", "after"}));
    QVERIFY(QFileInfo(DataFileLock::lockPathFor(folder.jsonPath())).isFile());
    QCOMPARE(folder.otherEntries(), QStringList());
}

// A change waiting for a holder that dies goes on when it dies, not when its
// wait runs out.
void TestSaving::waiterIsWokenWhenTheHolderDies() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    QProcess holder;
    QVERIFY(startLockHolder(holder, folder.jsonPath()));
    QElapsedTimer timer;
    timer.start();
    QProcess cli;
    cli.start(kCli, {QStringLiteral("--data"), folder.jsonPath(), QStringLiteral("add-tag"),
                     QStringLiteral("woken")});
    QVERIFY(cli.waitForStarted(30000));
    QTest::qWait(1500);
    QCOMPARE(cli.state(), QProcess::Running); // it waits for the holder
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(cli.waitForFinished(60000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QVERIFY2(timer.elapsed() < 9000, "waited until the end of its wait");
    QCOMPARE(storedTags(folder.jsonPath()), (QStringList{"work", "woken"}));
}

// Where files are is recorded under the same lock, waiting for its holder
// as a change does: a writer that holds it for a while loses no record.
void TestSaving::placesRecordWaitsForTheLock() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    QTemporaryDir docs;
    QVERIFY(QFile(QDir(docs.path()).filePath("a.jpg")).open(QIODevice::WriteOnly));
    QProcess holder;
    QVERIFY(startLockHolder(holder, folder.jsonPath()));
    const TagStore store(folder.jsonPath());
    std::atomic<bool> finished{false};
    QString failure;
    std::thread recording([&] {
        try {
            store.recordPlaces(QStringList{"a.jpg"}, docs.path());
        } catch (const StoreError& error) {
            failure = error.message();
        }
        finished = true;
    });
    QTest::qWait(2000);
    const bool waited = !finished; // it waits for the holder
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    recording.join();
    QVERIFY(waited);
    QCOMPARE(failure, QString());
    QCOMPARE(store.knownFolders("a.jpg"), QStringList{docs.path()});
}

void TestSaving::anyLockFileContentServes_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("random bytes") << QByteArray("\x93\x00\xffq\x8e\x01\x7f", 7);
    QTest::newRow("another host's") << QByteArray("4242\nquorvel\nelsewhere.example\n");
    QTest::newRow("a process long gone") << QByteArray("999999\n");
}

// What data.json.lock holds means nothing: the lock is the system's, and is
// free when no program holds it.
void TestSaving::anyLockFileContentServes() {
    QFETCH(QByteArray, content);
    TestProgramFolder folder;
    folder.writeData(kSample);
    QFile lockFile(DataFileLock::lockPathFor(folder.jsonPath()));
    QVERIFY(lockFile.open(QIODevice::WriteOnly));
    lockFile.write(content);
    lockFile.close();

    const Timed after = addTagByCommandLine(folder.jsonPath(), QStringLiteral("after"));
    QVERIFY2(after.exitCode == 0, qPrintable(after.err));
    QVERIFY2(after.ms < 9000, "waited for a lock nobody holds");
    QCOMPARE(storedTags(folder.jsonPath()), (QStringList{"work", "after"}));
    QVERIFY(QFileInfo(lockFile.fileName()).isFile());
}

void TestSaving::unusableLockFileIsRefusedAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("a folder") << "folder" << QStringLiteral("是一个文件夹");
#ifndef Q_OS_WIN
    // Windows' links need a privilege that a test does not have.
    QTest::newRow("a link to a file") << "link" << QStringLiteral("是一个符号链接");
    QTest::newRow("a dangling link") << "dangling" << QStringLiteral("是一个符号链接");
    QTest::newRow("a pipe") << "pipe" << QStringLiteral("不是普通文件");
#endif
    QTest::newRow("not writable") << "read-only" << QStringLiteral("没有权限打开锁文件");
}

// A data.json.lock that cannot serve as a lock is never waited for: the change
// ends at once with exit 3, names the file and says what to do, and leaves
// both files as they were.
void TestSaving::unusableLockFileIsRefusedAtOnce() {
    QFETCH(QString, kind);
    QFETCH(QString, says);
    TestProgramFolder folder;
    folder.writeData(kSample);
    const QString lockPath = DataFileLock::lockPathFor(folder.jsonPath());
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(lockPath));
    } else if (kind == QLatin1String("link")) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(target, lockPath));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(target, lockPath));
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {lockPath}), 0);
    } else {
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther));
        QFile probe(lockPath);
        if (probe.open(QIODevice::ReadWrite))
            QSKIP("this user may write any file (root)");
    }

    const Timed refused = addTagByCommandLine(folder.jsonPath(), QStringLiteral("refused"));
    QCOMPARE(refused.exitCode, 3);
    QVERIFY2(refused.ms < 5000, "waited for a lock file that cannot serve");
    QVERIFY2(refused.err.contains(QDir::toNativeSeparators(lockPath)) &&
                 refused.err.contains(says) && refused.err.contains(QStringLiteral("然后再试")) &&
                 refused.err.contains(QLatin1String("data.json.lock")),
             qPrintable(refused.err));
    QCOMPARE(folder.readData(), kSample);
    QVERIFY(!QFileInfo(target).exists() || QFileInfo(target).size() == 0);
    QFile::setPermissions(lockPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A data.json that the user marked read-only is not replaced: the change
// ends with exit 3 and says why in both languages.
void TestSaving::readOnlyDataFileIsRefused() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    QVERIFY(QFile::setPermissions(folder.jsonPath(), QFileDevice::ReadOwner |
                                                         QFileDevice::ReadGroup |
                                                         QFileDevice::ReadOther));
    const Timed refused = addTagByCommandLine(folder.jsonPath(), QStringLiteral("refused"));
    QFile::setPermissions(folder.jsonPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(refused.exitCode, 3);
    QVERIFY2(refused.err.contains(QStringLiteral("是只读的")) &&
                 refused.err.contains(QLatin1String("the file is read-only")) &&
                 refused.err.contains(QDir::toNativeSeparators(folder.jsonPath())),
             qPrintable(refused.err));
    QCOMPARE(folder.readData(), kSample);
    QCOMPARE(folder.otherEntries(), QStringList());
}

// The temporary file of a change killed before its end is removed by the next
// change; nothing else is.
void TestSaving::leftoverTemporaryFilesAreRemoved() {
    TestProgramFolder folder;
    folder.writeData(kSample);
#ifdef Q_OS_WIN
    const QStringList leftovers{".data.json.0f3a9c21.tmp", ".places.json.77aa00ff.tmp"};
    const QStringList kept{".data.json.0f3a9c2.tmp", ".data.json.0f3a9c21.tmp.bak",
                           ".other.json.0f3a9c21.tmp", "data.json.0f3a9c21.tmp"};
    const QString folderLikeOne = QStringLiteral(".data.json.12345678.tmp");
#else
    const QStringList leftovers{".data.json.Ab3xZ9", ".places.json.q0Q0q0"};
    const QStringList kept{".data.json.Ab3xZ", ".data.json.Ab3xZ9.bak", ".other.json.Ab3xZ9",
                           "data.json.Ab3xZ9", ".data.json.Ab-xZ9"};
    const QString folderLikeOne = QStringLiteral(".data.json.Folder");
#endif
    for (const QString& name : leftovers + kept) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"mark_all\": [");
    }
    QVERIFY(QDir(folder.path()).mkdir(folderLikeOne));

    const Timed after = addTagByCommandLine(folder.jsonPath(), QStringLiteral("after"));
    QVERIFY2(after.exitCode == 0, qPrintable(after.err));
    QStringList expected = kept;
    expected << folderLikeOne;
    expected.sort();
    QStringList left = folder.otherEntries();
    left.sort();
    QCOMPARE(left, expected);
}

// A first start whose data.json another program is creating, and holding,
// ends with a notice: it never asks to move a file aside that is in use.
void TestSaving::startupWhileAnotherCreatesTheFile() {
    TestProgramFolder folder;
    QProcess holder;
    QVERIFY(startLockHolder(holder, folder.jsonPath()));
    RecordingInteraction ui;
    QCOMPARE(checkDataFileAtStartup(nullptr), std::optional<int>(1));
    QCOMPARE(ui.notices.size(), 1);
    QVERIFY2(ui.notices[0].contains(QStringLiteral("另一个程序正在使用数据文件")),
             qPrintable(ui.notices[0]));
    QCOMPARE(ui.questions, QStringList());
    QVERIFY(!QFile::exists(folder.jsonPath()));
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
}

void TestSaving::replaceWaitsBrieflyForAReader_data() {
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<bool>("saved");
    QTest::newRow("a moment") << 300 << true;
    QTest::newRow("too long") << 4000 << false;
}

// On Windows a program that has data.json open (a scanner, an editor) makes
// the replace fail: the save tries again for a moment, then reports it.
void TestSaving::replaceWaitsBrieflyForAReader() {
#ifndef Q_OS_WIN
    QSKIP("only Windows refuses to replace a file that another program has open");
#else
    QFETCH(int, heldMs);
    QFETCH(bool, saved);
    TestProgramFolder folder;
    folder.writeData(kSample);
    const std::wstring path = QDir::toNativeSeparators(folder.jsonPath()).toStdWString();
    const HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(reader != INVALID_HANDLE_VALUE);
    std::thread release([reader, heldMs] {
        Sleep(heldMs);
        CloseHandle(reader);
    });
    const QByteArray changed = R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})";
    QString failure;
    try {
        JsonData::write_data(changed.toStdString());
    } catch (const StoreError& error) {
        failure = error.message();
    }
    release.join();
    QVERIFY2(failure.isEmpty() == saved, qPrintable(failure));
    QCOMPARE(folder.readData(), saved ? changed : kSample);
    QCOMPARE(folder.otherEntries().join(' '), QString());
#endif
}

QTEST_MAIN(TestSaving)
#include "tst_saving.moc"
