// A save that fails says why, in the system's own words, and leaves data.json
// byte for byte as it was, with no temporary file behind. The failures are
// made for real: at the system-call boundary of the writer, with strace in a
// real process, and on a full file system.

#include "atomicwrite.h"
#include "datafilelock.h"
#include "jsondata.h"
#include "operations.h"
#include "posixcalls.h"
#include "storeerror.h"
#include "tagstore.h"
#include "testdata.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One tag, work, carried by a.jpg. The tests compare data.json with these exact bytes, so even a
// rewrite with the same meaning but other spacing would count as a change.
const QByteArray kSample =
    R"({"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {"a.jpg": ["work"]}})";
// Differs from kSample in both directions: the tag new is added and a.jpg is gone. A file left
// half way between the two matches neither.
const QByteArray kChanged =
    R"({"mark_all": ["work", "new"], "file_all": [], "mark": {"work": [], "new": []}, "file": {}})";

// The text comes from strerror at run time and is decoded with the locale, so the expected
// messages hold no fixed wording for the system's part.
QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Puts the real calls back when the test ends, whatever it did to them.
struct RealCallsAfterwards {
    // posixFileCalls() is state shared by the whole process, so a fake left in it would reach the
    // tests that follow. A destructor also runs when QVERIFY or QSKIP returns early or an
    // exception passes. Tests declare this after their folder, so the real calls are back before
    // the folder is destroyed.
    ~RealCallsAfterwards() { posixFileCalls() = realPosixFileCalls(); }
};

// Keeps the convention of the system calls: the result is -1 and errno holds the cause. The fakes
// for write turn the int into ssize_t through their declared return type.
int failWith(int error) {
    errno = error;
    return -1;
}

} // namespace

// Two ways of injecting faults are needed. Tests that save in this process swap entries of
// posixFileCalls(); a swap does not reach a child process, so tests of quorvel-cli let strace fail
// the call or give the program a file system or memory limit that makes it fail. The slots ending
// in _data supply the rows for the slot of the same name.
class TestSaveFaults : public QObject {
    Q_OBJECT

private slots:
    void failedCallLeavesTheFile_data();
    void failedCallLeavesTheFile();
    void shortWritesAreCompleted();
    void modeAndOwnerAreKept();
    void newFileTakesTheUsualMode();
    void symbolicLinkStaysALink();
    void injectedIntoTheCommandLine_data();
    void injectedIntoTheCommandLine();
    void fullDiskNamesItsReason();
    void folderNotFlushedSaysTheChangeIsInPlace_data();
    void folderNotFlushedSaysTheChangeIsInPlace();
    void folderNotFlushedInTheCommandLine();
    void readOnlyFileSystemIsNamed();
    void outOfMemoryEndsWithAMessage();
    void keptDatabaseFollowsWhatWasWritten_data();
    void keptDatabaseFollowsWhatWasWritten();
    void filledInTheFilesPages_data();
    void filledInTheFilesPages();
};

void TestSaveFaults::failedCallLeavesTheFile_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("error");
    // A piece of the message that belongs to the failed step, so a right reason reported for the
    // wrong step does not pass.
    QTest::addColumn<QString>("says");
    QTest::newRow("no temporary file") << "mkostemp" << EACCES << "临时文件";
    QTest::newRow("disk full while writing") << "write" << ENOSPC << "无法写入";
    QTest::newRow("mode not kept") << "fchmod" << EPERM << "权限或所有者";
    QTest::newRow("flush to disk fails") << "fdatasync" << EIO << "写入磁盘";
    QTest::newRow("close fails") << "close" << EIO << "无法写完";
    QTest::newRow("rename fails") << "rename" << EXDEV << "无法替换";
}

void TestSaveFaults::failedCallLeavesTheFile() {
    QFETCH(QString, call);
    QFETCH(int, error);
    QFETCH(QString, says);
    TestProgramFolder folder;
    folder.writeData(kSample);
    RealCallsAfterwards restore;
    // Lambdas without captures can still read a static, which is how the row's error reaches the
    // fakes. It is assigned apart from its declaration because a static is initialized once, while
    // this function runs once for each row.
    static int injected;
    injected = error;
    PosixFileCalls& calls = posixFileCalls();
    if (call == QLatin1String("mkostemp"))
        calls.mkostemp = [](char*, int) { return failWith(injected); };
    else if (call == QLatin1String("write"))
        calls.write = [](int, const void*, size_t) -> ssize_t { return failWith(injected); };
    else if (call == QLatin1String("fchmod"))
        calls.fchmod = [](int, mode_t) { return failWith(injected); };
    else if (call == QLatin1String("fdatasync"))
        calls.fdatasync = [](int) { return failWith(injected); };
    else if (call == QLatin1String("close"))
        calls.close = [](int fd) {
            ::close(fd); // the descriptor is gone, as after a real failed close
            // errno is set after the real close, whose own result could otherwise overwrite it.
            return failWith(injected);
        };
    else if (call == QLatin1String("rename"))
        calls.rename = [](const char*, const char*) { return failWith(injected); };

    try {
        JsonData::write_data(kChanged.toStdString());
        // Reached only when write_data returns normally. QFAIL returns from the test, and the
        // destructor of restore still puts the calls back.
        QFAIL("the failure was not reported");
    } catch (const StoreError& failure) {
        // WriteFailed means that the old content stands. A change that is in place but not flushed
        // has a kind of its own, NotDurable.
        QCOMPARE(failure.kind(), StoreError::Kind::WriteFailed);
        const QString message = failure.message();
        // The message must name the file, the system's reason and the step, all three.
        QVERIFY2(message.contains(QDir::toNativeSeparators(folder.jsonPath())) &&
                     message.contains(reason(error)) && message.contains(says),
                 qPrintable(message));
        // When no temporary file can be made, the trouble lies with the folder. The message must
        // say that data.json itself can be written, or the user would look at the wrong
        // permission.
        if (call == QLatin1String("mkostemp"))
            QVERIFY2(message.contains(QStringLiteral("文件本身可以写入")), qPrintable(message));
    }
    QCOMPARE(folder.readData(), kSample);
    // An empty list means that no temporary file stayed beside data.json, also for the steps that
    // fail after it was made.
    QCOMPARE(folder.otherEntries(), QStringList());
}

// A write may take fewer bytes than asked, or be interrupted: the rest follows.
void TestSaveFaults::shortWritesAreCompleted() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    RealCallsAfterwards restore;
    // Static for the lambda's sake, and set to zero separately so that a second run in the same
    // process counts from the start.
    static int calls;
    calls = 0;
    // Of every three calls two take at most 7 bytes and the third fails with EINTR. kChanged has
    // 90 bytes, so 13 successful writes are needed; with a failure at calls 3, 6, 9, 12, 15 and
    // 18, the last bytes go out at call 19.
    posixFileCalls().write = [](int fd, const void* data, size_t size) -> ssize_t {
        if (++calls % 3 == 0)
            return failWith(EINTR);
        // Returns the count really written, which the writer must use to move on; taking the call
        // as complete would lose all after the first 7 bytes.
        return ::write(fd, data, std::min<size_t>(size, 7));
    };
    JsonData::write_data(kChanged.toStdString());
    QCOMPARE(folder.readData(), kChanged);
    // Proves that the content went through the replaced call in small pieces. Without it the test
    // would also pass if the fake were never used.
    QVERIFY(calls > 10);
}

void TestSaveFaults::modeAndOwnerAreKept() {
    TestProgramFolder folder;
    folder.writeData(kSample);
    const QByteArray path = QFile::encodeName(folder.jsonPath());
    // 0640 is neither the 0600 that mkostemp gives a new file nor the 0644 left by the common mask
    // 022, so the mode can only match if it was carried over.
    QCOMPARE(::chmod(path.constData(), 0640), 0);
    // Only root may give a file to another user, so the owner is checked only then; the mode is
    // checked for everyone.
    const bool root = ::geteuid() == 0;
    if (root) // another user's file, as when root saves a user's data
        QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
    JsonData::write_data(kChanged.toStdString());
    QCOMPARE(folder.readData(), kChanged);
    struct stat after {};
    QCOMPARE(::stat(path.constData(), &after), 0);
    // The mask 07777 drops the file type bits of st_mode and keeps the permissions with the set-id
    // and sticky bits.
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    if (root) {
        QCOMPARE(after.st_uid, uid_t(65534));
        QCOMPARE(after.st_gid, gid_t(65534));
    }
}

// A new data.json takes the mode the process's mask leaves of 0666.
void TestSaveFaults::newFileTakesTheUsualMode() {
    // The mode is 0666 with the mask's bits cleared: 0666 without 022 is 0644, without 027 it is
    // 0640, and without 002 it is 0664.
    for (const auto& [mask, mode] :
         {std::pair<mode_t, mode_t>{022, 0644}, {027, 0640}, {002, 0664}}) {
        // A fresh folder for each mask, with no writeData: an existing data.json would hand on its
        // own mode and hide the effect of the mask.
        TestProgramFolder folder;
        // umask sets the mask of the whole process and returns the one before, which is put back
        // ahead of the checks, since a failed check returns at once.
        const mode_t before = ::umask(mask);
        JsonData::write_data(kSample.toStdString());
        ::umask(before);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(folder.jsonPath()).constData(), &after), 0);
        QCOMPARE(after.st_mode & 07777, mode);
        QCOMPARE(folder.readData(), kSample);
    }
}

// A rename onto the link's own path would put a plain file where the link was and leave the target
// old. The replace therefore has to happen at the target, which lies in another folder here.
void TestSaveFaults::symbolicLinkStaysALink() {
    TestProgramFolder folder;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("real.json"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kSample);
    file.close();
    QVERIFY(QFile::link(target, folder.jsonPath()));
    JsonData::write_data(kChanged.toStdString());
    QVERIFY(QFileInfo(folder.jsonPath()).isSymLink());
    // Read through the link, so this shows that the target got the new bytes.
    QCOMPARE(folder.readData(), kChanged);
    // The folder of the target is the one to look at for a leftover temporary file.
    QCOMPARE(otherEntriesOf(elsewhere.path(), QStringLiteral("real.json")), QStringList());
}

void TestSaveFaults::injectedIntoTheCommandLine_data() {
    // The error is given twice: by name, as strace's inject option wants it, and by number, from
    // which the test makes the expected text.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("code");
    QTest::newRow("fdatasync EIO") << "fdatasync"
                                   << "EIO" << EIO;
    QTest::newRow("fchmod EPERM") << "fchmod"
                                  << "EPERM" << EPERM;
    QTest::newRow("rename EIO") << "rename"
                                << "EIO" << EIO;
}

// The real program under strace, with one system call made to fail: exit 3,
// the system's reason on standard error, and data.json as it was.
void TestSaveFaults::injectedIntoTheCommandLine() {
    QFETCH(QString, call);
    QFETCH(QString, error);
    QFETCH(int, code);
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is not installed");
    TestProgramFolder folder;
    folder.writeData(kSample);
    QProcess strace;
    // The trace goes to /dev/null so that standard error holds the program's own messages. No
    // count is given to inject, so each such call of the program fails, not just the first. With
    // -f its threads are followed too.
    strace.start(QStringLiteral("strace"),
                 {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                  QStringLiteral("/dev/null"), QStringLiteral("-e"),
                  QStringLiteral("trace=") + call, QStringLiteral("-e"),
                  QStringLiteral("inject=%1:error=%2").arg(call, error),
                  QStringLiteral(QUORVEL_CLI), QStringLiteral("--data"), folder.jsonPath(),
                  QStringLiteral("tag"), QStringLiteral("work"), QStringLiteral("b.jpg")});
    QVERIFY(strace.waitForFinished(60000));
    const QString err = QString::fromUtf8(strace.readAllStandardError());
    // Containers often forbid ptrace. strace then complains on standard error, and the run says
    // nothing about the program.
    if (err.contains(QLatin1String("PTRACE")) || err.contains(QLatin1String("ptrace")))
        QSKIP("this machine does not allow ptrace");
    // strace ends with the exit code of the program it ran, so this is the code of quorvel-cli.
    QVERIFY2(strace.exitCode() == 3, qPrintable(err));
    QVERIFY2(err.contains(reason(code)) && err.contains(folder.jsonPath()), qPrintable(err));
    QCOMPARE(folder.readData(), kSample);
    QCOMPARE(folder.otherEntries(), QStringList());
}

// A real full disk: a small tmpfs that cannot hold the old and the new file.
void TestSaveFaults::fullDiskNamesItsReason() {
    // Mounting needs root, so the test is skipped where mount fails. The size of 256k is the whole
    // room for data.json and its temporary file together.
    QTemporaryDir mountPoint;
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=256k"), QStringLiteral("tmpfs"),
                           mountPoint.path()}) != 0)
        QSKIP("cannot mount a small file system here (needs root)");
    const QString data = mountPoint.filePath(QStringLiteral("data.json"));
    QByteArray big = R"({"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {)";
    // Grows to at least 150 KiB. One copy fits into 256 KiB, but the old and the new file together
    // need over 300 KiB, so the save must run out of room.
    for (int i = 0; big.size() < 150 * 1024; ++i)
        big +=
            (i ? ", " : "") + QByteArray("\"IMG_") + QByteArray::number(i) + ".jpg\": [\"work\"]";
    big += "}}";
    QFile file(data);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(big), big.size());
    file.close();

    QProcess cli;
    cli.start(QStringLiteral(QUORVEL_CLI), {QStringLiteral("--data"), data, QStringLiteral("tag"),
                                            QStringLiteral("work"), QStringLiteral("new.jpg")});
    QVERIFY(cli.waitForFinished(60000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // The listing and the bytes are collected while the file system is still mounted; after umount
    // the folder no longer shows them.
    const QStringList left = otherEntriesOf(mountPoint.path());
    QFile again(data);
    QVERIFY(again.open(QIODevice::ReadOnly));
    const QByteArray after = again.readAll();
    // An open file would keep the file system busy and make umount fail.
    again.close();
    // Done before the results are checked, because a failed check leaves the function and would
    // leave the mount behind.
    QProcess::execute(QStringLiteral("umount"), {mountPoint.path()});

    QVERIFY2(cli.exitCode() == 3, qPrintable(err));
    QVERIFY2(err.contains(reason(ENOSPC)), qPrintable(err));
    QVERIFY(after == big);
    QCOMPARE(left, QStringList());
}

void TestSaveFaults::folderNotFlushedSaysTheChangeIsInPlace_data() {
    QTest::addColumn<bool>("opening"); // the folder cannot even be opened for the flush
    QTest::newRow("the flush fails") << false;
    QTest::newRow("the folder cannot be opened") << true;
}

// The folder cannot be flushed after the rename: the change is in place, and
// the message says so, and that a power cut may lose it.
void TestSaveFaults::folderNotFlushedSaysTheChangeIsInPlace() {
    // Both rows fail after the rename, once in opening the folder and once in flushing it, and
    // must end in the same report.
    QFETCH(bool, opening);
    TestProgramFolder folder;
    folder.writeData(kSample);
    RealCallsAfterwards restore;
    if (opening)
        posixFileCalls().openFolder = [](const char*) { return failWith(EIO); };
    else
        posixFileCalls().fsync = [](int) { return failWith(EIO); };
    try {
        JsonData::write_data(kChanged.toStdString());
        QFAIL("the failure was not reported");
    } catch (const StoreError& failure) {
        // The kind is what lets a caller tell this from a refused write, after which the old
        // content would still be there.
        QCOMPARE(failure.kind(), StoreError::Kind::NotDurable);
        // The last condition matters as much as the others: the words for "left as it was" would
        // be false here, since the new bytes are already in the file.
        QVERIFY2(failure.message().contains(QStringLiteral("修改已经写入")) &&
                     failure.message().contains(QStringLiteral("断电")) &&
                     failure.message().contains(reason(EIO)) &&
                     !failure.message().contains(QStringLiteral("保持原样")),
                 qPrintable(failure.message()));
    }
    QCOMPARE(folder.readData(), kChanged);
}

// The same from the command line: both lines say the change is in place.
void TestSaveFaults::folderNotFlushedInTheCommandLine() {
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is not installed");
    TestProgramFolder folder;
    folder.writeData(kSample);
    QProcess strace;
    // Failing fsync hits the folder's flush and not the file's own, which goes through fdatasync.
    // That is why the change gets as far as the rename.
    strace.start(QStringLiteral("strace"),
                 {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                  QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=fsync"),
                  QStringLiteral("-e"), QStringLiteral("inject=fsync:error=EIO"),
                  QStringLiteral(QUORVEL_CLI), QStringLiteral("--data"), folder.jsonPath(),
                  QStringLiteral("tag"), QStringLiteral("work"), QStringLiteral("b.jpg")});
    QVERIFY(strace.waitForFinished(60000));
    const QString err = QString::fromUtf8(strace.readAllStandardError());
    if (err.contains(QLatin1String("PTRACE")) || err.contains(QLatin1String("ptrace")))
        QSKIP("this machine does not allow ptrace");
    // The exit code is the same 3 as for a save that changed nothing, so only the text tells the
    // user which of the two happened.
    QVERIFY2(strace.exitCode() == 3, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("修改已经写入")) &&
                 err.contains(QLatin1String("the change is in place")) &&
                 err.contains(QLatin1String("power cut")) &&
                 !err.contains(QLatin1String("left as it was")),
             qPrintable(err));
    // The opposite of the other strace test: the new file name must be in data.json although the
    // command failed.
    QVERIFY(folder.readData().contains("b.jpg"));
}

// A file system mounted read-only is named as such, not as a missing
// permission, by the lock and by the writer.
void TestSaveFaults::readOnlyFileSystemIsNamed() {
    QTemporaryDir mountPoint;
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=256k"), QStringLiteral("tmpfs"),
                           mountPoint.path()}) != 0)
        QSKIP("cannot mount a small file system here (needs root)");
    const QString data = mountPoint.filePath(QStringLiteral("data.json"));
    // The sample must be written before the remount, as nothing can be stored afterwards.
    QFile file(data);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(kSample), kSample.size());
    file.close();
    // The result is only kept here and checked after umount, so that a failed remount does not
    // leave the file system mounted.
    const bool remounted = QProcess::execute(QStringLiteral("mount"),
                                             {QStringLiteral("-o"), QStringLiteral("remount,ro"),
                                              mountPoint.path()}) == 0;

    QProcess cli;
    cli.start(QStringLiteral(QUORVEL_CLI), {QStringLiteral("--data"), data, QStringLiteral("tag"),
                                            QStringLiteral("work"), QStringLiteral("new.jpg")});
    QVERIFY(cli.waitForFinished(60000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // Stays empty if write_file does not throw, and the check of its text below then fails. It
    // covers the writer alone, while the command above covers the program as a whole.
    QString written;
    try {
        JsonData::write_file(data, kChanged.toStdString());
    } catch (const StoreError& error) {
        written = error.message();
    }
    QFile again(data);
    QVERIFY(again.open(QIODevice::ReadOnly));
    const QByteArray after = again.readAll();
    again.close();
    QProcess::execute(QStringLiteral("umount"), {mountPoint.path()});

    QVERIFY(remounted);
    QVERIFY2(cli.exitCode() == 3, qPrintable(err));
    // Asks for the Chinese line, the English line and the system's own text for EROFS.
    QVERIFY2(err.contains(QStringLiteral("文件系统是只读的")) &&
                 err.contains(QLatin1String("the file system is read-only")) &&
                 err.contains(reason(EROFS)),
             qPrintable(err));
    QVERIFY2(written.contains(QStringLiteral("文件系统是只读的")), qPrintable(written));
    QCOMPARE(after, kSample);
}

// Running out of memory in the middle of a change ends it with exit 3 and a
// message, the file as it was, no temporary file, and the lock free.
void TestSaveFaults::outOfMemoryEndsWithAMessage() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer needs an address space without limit");
#endif
    TestProgramFolder folder;
    QByteArray big = R"({"mark_all": ["work"], "file_all": [], "mark": {"work": []}, "file": {)";
    // 150000 entries make the database large enough for its memory use to matter against the
    // limits below.
    for (int i = 0; i < 150000; ++i)
        big +=
            (i ? ", " : "") + QByteArray("\"IMG_") + QByteArray::number(i) + ".jpg\": [\"work\"]";
    big += "}}";
    folder.writeData(big);

    // Counts the runs that ended with the out-of-memory message. Where the limit bites depends on
    // the machine, so nine limits from 40000 to 200000 KiB are tried and none is expected to give
    // a certain result.
    int outOfMemory = 0;
    // Too little to start, too little to finish, or enough: never a crash.
    for (int limitKb = 40000; limitKb <= 200000; limitKb += 20000) {
        QProcess limited;
        // The shell sets the limit on itself and exec hands it on to the program. With sh -c the
        // first word after the script is $0, here the program, and the rest are its arguments. As
        // exec replaces the shell, the exit status seen is the program's own.
        limited.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("ulimit -v %1; exec \"$0\" \"$@\"").arg(limitKb),
                       QStringLiteral(QUORVEL_CLI), QStringLiteral("--data"), folder.jsonPath(),
                       QStringLiteral("tag"), QStringLiteral("work"),
                       QStringLiteral("new%1.jpg").arg(limitKb)});
        QVERIFY(limited.waitForFinished(120000));
        const QString err = QString::fromUtf8(limited.readAllStandardError());
        // A crash by a signal, such as an abort from an uncaught bad_alloc, would show as
        // CrashExit.
        QCOMPARE(limited.exitStatus(), QProcess::NormalExit);
        if (limited.exitCode() == 127) // the program itself could not be loaded
            continue;
        if (limited.exitCode() == 0) {
            QVERIFY(folder.readData().contains("new" + QByteArray::number(limitKb)));
            // A run that succeeds really changes the file. If limit 160000 is enough,
            // new160000.jpg is stored, and a later failing run has to be compared with that
            // content and not with the first one.
            big = folder.readData();
            continue;
        }
        QVERIFY2(limited.exitCode() == 3, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("内存不足")) &&
                     err.contains(QLatin1String("out of memory")),
                 qPrintable(err));
        QCOMPARE(folder.readData(), big);
        QCOMPARE(folder.otherEntries(), QStringList());
        ++outOfMemory;
    }
    // With no such run nothing was tested, and a skip says so where a pass would mislead.
    if (outOfMemory == 0)
        QSKIP("no limit made a change run out of memory here");
    // The lock was let go: the next change goes on at once.
    DataFileLock lock(folder.jsonPath(), 0);
}

void TestSaveFaults::keptDatabaseFollowsWhatWasWritten_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("inPlace"); // the change stands despite the failure
    QTest::newRow("rename fails") << "rename" << false;
    QTest::newRow("no room on the disk") << "fallocate" << false;
    QTest::newRow("the folder's flush fails") << "fsync" << true;
}

// A program that keeps data.json in memory shows what the file holds after
// a change that failed: nothing of it when it was not written, all of it
// when only the folder's flush failed.
void TestSaveFaults::keptDatabaseFollowsWhatWasWritten() {
    QFETCH(QString, call);
    QFETCH(bool, inPlace);
    TestProgramFolder folder;
    folder.writeData(kSample);
    const TagStore store(folder.jsonPath());
    store.keepBetweenCalls();
    // Read before any fault, so that the store has something in memory that could go stale.
    QCOMPARE(store.tags(), QStringList{QStringLiteral("work")});
    {
        // The block ends before the comparisons, so the file is read back with the real calls in
        // place.
        RealCallsAfterwards restore;
        if (call == QLatin1String("rename"))
            posixFileCalls().rename = [](const char*, const char*) { return failWith(EXDEV); };
        else if (call == QLatin1String("fallocate")) { // full, whichever way it is written
            // Failing fallocate alone would not do: a writer that falls back to plain writes would
            // still succeed. So write reports a full disk too.
            posixFileCalls().fallocate = [](int, int, off_t, off_t) { return failWith(ENOSPC); };
            posixFileCalls().write = [](int, const void*, size_t) -> ssize_t {
                return failWith(ENOSPC);
            };
        } else
            posixFileCalls().fsync = [](int) { return failWith(EIO); };
        // The changes go through a second TagStore on the same path, so the first one cannot learn
        // of them from calls of its own.
        TagStore changing(folder.jsonPath());
        // Throws in all three rows, also when the change is in place: addTags reports a failed
        // folder flush as a StoreError too.
        QVERIFY_EXCEPTION_THROWN(changing.addTags({QStringLiteral("new")}), StoreError);
        QVERIFY_EXCEPTION_THROWN(changing.editTagOfFiles(TagChange::Add, QStringLiteral("work"),
                                                         {QStringLiteral("b.jpg")}),
                                 StoreError);
    }
    // Read afresh from the file, this is the measure for what the kept store answers.
    const Database stored = JsonData::read_file(folder.jsonPath());
    // Ties the row to the file: new is there exactly when only the folder's flush failed.
    QCOMPARE(tagNames(stored).contains(QStringLiteral("new")), inPlace);
    QCOMPARE(store.tags(), tagNames(stored));
    QCOMPARE(store.tagsOfFile(QStringLiteral("b.jpg")), fileTags(stored, QStringLiteral("b.jpg")));
    QCOMPARE(store.findFiles({{QStringLiteral("work")}, {}, false}),
             filesMatching(stored, {{QStringLiteral("work")}, {}, false}));
}

void TestSaveFaults::filledInTheFilesPages_data() {
    QTest::addColumn<QString>("fault");
    // The row that throws has 0 as well, although nothing is replaced there; the test tells it by
    // its fault.
    QTest::addColumn<int>("error"); // 0: the replace is made
    QTest::newRow("made in the file's pages") << "" << 0;
    QTest::newRow("the file system cannot reserve room: made in memory") << "unsupported" << 0;
    QTest::newRow("no room on the disk") << "full" << ENOSPC;
    QTest::newRow("the new file cut short while it is filled") << "cut" << EIO;
    QTest::newRow("the maker of the bytes gives up") << "throw" << 0;
}

// Bytes of a known size made by several threads straight into the new file:
// all of them in the file's place and seen there afterwards, or, on any
// failure, the old file as it was, no temporary file, and the reason.
void TestSaveFaults::filledInTheFilesPages() {
    QFETCH(QString, fault);
    QFETCH(int, error);
    TestProgramFolder folder;
    folder.writeData(kSample);
    QByteArray content; // some pages, so that a cut leaves whole pages behind
    for (int i = 0; content.size() < 100000; ++i)
        content += "\"IMG_" + QByteArray::number(i) + ".jpg\", ";
    RealCallsAfterwards restore;
    if (fault == QLatin1String("unsupported"))
        posixFileCalls().fallocate = [](int, int, off_t, off_t) { return failWith(EOPNOTSUPP); };
    else if (fault == QLatin1String("full"))
        posixFileCalls().fallocate = [](int, int, off_t, off_t) { return failWith(ENOSPC); };
    // Writes the content to the memory it is given, or fails on the way as the row asks. It runs
    // inside replaceFileFilled, when the temporary file exists and data.json is still the old one.
    const auto fill = [&](char* at) {
        if (fault == QLatin1String("throw"))
            throw std::runtime_error("given up");
        // The entries beside data.json are the temporary file, found by listing as its name is not
        // known. Cut to 0 bytes, it has no pages behind the memory being filled; the row expects
        // this to come back as an ordinary failure with EIO.
        if (fault == QLatin1String("cut"))
            for (const QString& name : folder.otherEntries())
                QFile::resize(folder.filePath(name), 0);
        constexpr int kParts = 4;
        // Rounded up so that four parts cover everything. The content is 100010 bytes, so a part
        // is 25003: the parts start at 0, 25003, 50006 and 75009, and the last has 25001 bytes.
        const int part = content.size() / kParts + 1;
        std::vector<std::future<void>> parts;
        // The parts do not overlap, so the threads need no lock. Each takes its own copy of from,
        // because the loop changes the variable while they run.
        for (int from = 0; from < content.size(); from += part)
            parts.push_back(std::async(std::launch::async, [&, from] {
                std::memcpy(at + from, content.constData() + from,
                            std::size_t(std::min(part, content.size() - from)));
            }));
        // All parts must be finished before fill returns, since the caller then takes the bytes as
        // complete.
        for (std::future<void>& made : parts)
            made.get();
    };

    WrittenBytes written;
    ReplaceFailure failed;
    try {
        failed =
            replaceFileFilled(folder.jsonPath(), std::size_t(content.size()), fill, {}, &written);
        // Getting here means that nothing was thrown, which is wrong for the row whose maker gives
        // up.
        QVERIFY(fault != QLatin1String("throw"));
    } catch (const std::runtime_error&) {
        // The exception of fill must come out unchanged and not be turned into a ReplaceFailure,
        // and no other row may throw it.
        QCOMPARE(fault, QStringLiteral("throw"));
    }
    // Holds for success as well: the temporary file has then become data.json.
    QCOMPARE(folder.otherEntries(), QStringList());
    if (error == 0 && fault != QLatin1String("throw")) {
        QVERIFY2(!failed, qPrintable(failed.reason));
        QCOMPARE(folder.readData(), content);
        // On success the caller also gets the new bytes in memory, and they must still be readable
        // after the file took its place.
        QVERIFY(written.owner);
        QCOMPARE(QByteArray(written.data, int(written.size)), content);
        return;
    }
    QCOMPARE(folder.readData(), kSample);
    // Bytes that never reached data.json must not be handed out, or a caller could keep them as
    // the file's content.
    QVERIFY(!written.owner);
    if (error != 0) {
        QVERIFY(failed.step == ReplaceFailure::Step::Write);
        // Compared for equality, so reason is the system's text alone, without a sentence around
        // it.
        QCOMPARE(failed.reason, reason(error));
    }
}

QTEST_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
