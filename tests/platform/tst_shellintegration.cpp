// Quorvel on Explorer's right-click menu and in "Send to": what is written to
// the registry and the "Send to" folder, read back with the system's own
// calls, and how a failure is told. Windows only. The entries go to a key and
// a folder of the test's own, not to the user's.

#include "shellintegration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <optional>
#include <vector>
#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

using Step = ShellFailure::Step;

// Reads one text value under HKEY_CURRENT_USER; without a name it reads the key's default value. A
// missing key, a missing value and a value that is not text give nullopt, which a comparison can
// tell from an empty text.
std::optional<QString> registryString(const QString& key, const QString& name = QString()) {
    const std::wstring keyName = key.toStdWString();
    const std::wstring valueName = name.toStdWString();
    std::vector<wchar_t> text(4096, L'\0');
    // RegGetValueW counts in bytes, not characters: 4096 two-byte characters make 8192. A longer
    // value makes the call fail, and so reads as nullopt.
    DWORD bytes = DWORD(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, keyName.c_str(),
                     name.isEmpty() ? nullptr : valueName.c_str(), RRF_RT_REG_SZ, nullptr,
                     text.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // RegGetValueW makes sure that the text ends with a null character, so no length is needed
    // here.
    return QString::fromWCharArray(text.data());
}

// A key that cannot be opened for reading counts as absent, whatever the reason.
bool keyExists(const QString& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.toStdWString().c_str(), 0, KEY_READ, &handle) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// What Explorer starts for the shortcut at `path`: its target and arguments.
std::optional<QPair<QString, QString>> shortcut(const QString& path) {
    // COM has to be started on this thread before the link object can be made. Both interfaces are
    // released before CoUninitialize below, as they must not be used after it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    std::vector<wchar_t> target(MAX_PATH * 4, L'\0');
    std::vector<wchar_t> arguments(MAX_PATH * 4, L'\0');
    // From here each step runs only if `result` still holds a success, so the first failure is
    // kept and all paths reach the same releases at the end.
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, reinterpret_cast<void**>(&link));
    // The link object reads its file through a second interface, IPersistFile; the Load below
    // fills the same object that `link` then describes.
    if (SUCCEEDED(result))
        result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(result))
        result = file->Load(path.toStdWString().c_str(), STGM_READ);
    PIDLIST_ABSOLUTE items = nullptr; // the full Unicode path (not Wine's 8-bit text)
    if (SUCCEEDED(result))
        result = link->GetIDList(&items);
    if (SUCCEEDED(result)) {
        // The size is given in characters, MAX_PATH * 4 = 1040, which leaves room for targets
        // longer than MAX_PATH. The call returns only true or false, so its failure is turned into
        // an HRESULT for the checks below.
        if (!SHGetPathFromIDListEx(items, target.data(), DWORD(target.size()), GPFIDL_DEFAULT))
            result = E_FAIL;
        // The caller owns the item list, so it is freed whether or not the path could be read from
        // it.
        CoTaskMemFree(items);
    }
    if (SUCCEEDED(result))
        result = link->GetArguments(arguments.data(), int(arguments.size()));
    // Either pointer is still null if the step that should have set it failed or was skipped.
    if (file)
        file->Release();
    if (link)
        link->Release();
    CoUninitialize();
    if (FAILED(result))
        return std::nullopt;
    return qMakePair(QString::fromWCharArray(target.data()),
                     QString::fromWCharArray(arguments.data()));
}

// Qt joins paths with "/", while the registry and the shortcut are expected to hold "\":
// "C:/x/quorvel.exe" becomes "C:\x\quorvel.exe".
QString windowsPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// QtTest runs init() before and cleanup() after each test function and each data row, so every run
// starts with an empty key and an empty "Send to" folder. The tests hand `places` to the functions
// under test, which keeps their entries inside that scratch area.
class TestShellIntegration : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registersVerbsAndShortcutForTheProgram_data();
    void registersVerbsAndShortcutForTheProgram();
    void registeringAnotherProgramTakesOver();
    void aMissingPieceIsNotRegistered_data();
    void aMissingPieceIsNotRegistered();
    void failuresSayWhatAndWhy_data();
    void failuresSayWhatAndWhy();
    void userPlacesAreTheUsersClassesAndSendTo();

private:
    // Copies the test program to `relative` in the scratch folder: a real
    // program for the shortcut to point at.
    QString program(const QString& relative) {
        const QString path = folder->filePath(relative);
        // QFile::copy does not make missing folders, and some tests ask for a program in a
        // subfolder.
        QDir().mkpath(QFileInfo(path).path());
        if (!QFile::exists(path))
            QFile::copy(QCoreApplication::applicationFilePath(), path);
        return path;
    }
    QString verb(const QString& kind) const {
        return places.classesKey + QLatin1Char('\\') + kind + QStringLiteral("\\shell\\") +
               QLatin1String(shellVerbKey);
    }
    // Built from `places` at each call, so it follows a test that changes sendToFolder.
    QString link() const { return places.sendToFolder + QStringLiteral("/Quorvel.lnk"); }

    // Optional because a QTemporaryDir cannot be assigned anew: emplace() makes a fresh folder for
    // each run, and reset() deletes it with its contents.
    std::optional<QTemporaryDir> folder;
    QString scratchKey; // under HKEY_CURRENT_USER, removed after each test
    ShellPlaces places;
};

void TestShellIntegration::init() {
    folder.emplace();
    QVERIFY(folder->isValid());
    // The random part keeps test programs that run at the same time out of each other's keys.
    scratchKey = QStringLiteral("Software\\QuorvelTest\\") +
                 QUuid::createUuid().toString(QUuid::WithoutBraces);
    places.classesKey = scratchKey + QStringLiteral("\\Classes");
    places.sendToFolder = folder->filePath(QStringLiteral("SendTo"));
    QVERIFY(QDir().mkpath(places.sendToFolder));
}

// QtTest calls this after a failed test too, so its entries go as well. The result of the deletion
// is not checked, since some tests never create the key.
void TestShellIntegration::cleanup() {
    RegDeleteTreeW(HKEY_CURRENT_USER, scratchKey.toStdWString().c_str());
    folder.reset();
}

void TestShellIntegration::registersVerbsAndShortcutForTheProgram_data() {
    QTest::addColumn<QString>("relative");
    QTest::newRow("plain") << QStringLiteral("quorvel.exe");
    // A path with spaces comes apart if the command is not quoted, and Chinese characters are lost
    // if it passes through an 8-bit text.
    QTest::newRow("space and Chinese") << QStringLiteral("Quorvel 程序/标签 quorvel.exe");
}

void TestShellIntegration::registersVerbsAndShortcutForTheProgram() {
    QFETCH(QString, relative);
    // The path still has "/" here; the checks below convert it with windowsPath() before
    // comparing.
    const QString exe = program(relative);
    // Another program's verb beside ours: it must survive the removal.
    const QString neighbour = places.classesKey + QStringLiteral("\\*\\shell\\Other.Verb");
    // The key lies under the same "shell" key as our verb, so a removal that deleted "shell" as a
    // whole would take it along and fail the check near the end. RegCreateKeyExW also makes the
    // missing keys above it.
    HKEY handle = nullptr;
    QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, neighbour.toStdWString().c_str(), 0, nullptr, 0,
                             KEY_WRITE, nullptr, &handle, nullptr),
             LONG(ERROR_SUCCESS));
    RegCloseKey(handle);
    // Checked before registering as well, so that the true answer below must come from the
    // registration.
    QVERIFY(!isShellIntegrationRegistered(exe, places));

    // A ShellFailure counts as true when something went wrong, so `!added` means success, and its
    // message is printed if the check fails.
    const ShellFailure added = registerShellIntegration(exe, places);
    QVERIFY2(!added, qPrintable(added.message()));
    for (const QString& kind : {QStringLiteral("*"), QStringLiteral("Directory")}) {
        QCOMPARE(registryString(verb(kind)),
                 std::optional<QString>(QStringLiteral("用 Quorvel 编辑标签")));
        QCOMPARE(registryString(verb(kind), QStringLiteral("Icon")),
                 std::optional<QString>(windowsPath(exe)));
        // The program and the path each one quoted argument.
        QCOMPARE(registryString(verb(kind) + QStringLiteral("\\command")),
                 std::optional<QString>(QLatin1Char('"') + windowsPath(exe) +
                                        QStringLiteral("\" \"%1\"")));
    }
    const auto started = shortcut(link());
    QVERIFY(started);
    // Windows paths ignore case, and the shell may give the target back in another case than it
    // was written.
    QCOMPARE(started->first.toLower(), windowsPath(exe).toLower());
    QCOMPARE(started->second, QString()); // "Send to" appends the selection itself
    QVERIFY(isShellIntegrationRegistered(exe, places));

    // Removal takes no program: it clears the entries in `places` whichever program they name.
    const ShellFailure removed = unregisterShellIntegration(places);
    QVERIFY2(!removed, qPrintable(removed.message()));
    QVERIFY(!isShellIntegrationRegistered(exe, places));
    QVERIFY(!keyExists(verb(QStringLiteral("*"))));
    QVERIFY(!keyExists(verb(QStringLiteral("Directory"))));
    QVERIFY(!QFile::exists(link()));
    QVERIFY(keyExists(neighbour));
    // Removing what is gone already is no failure.
    const ShellFailure again = unregisterShellIntegration(places);
    QVERIFY2(!again, qPrintable(again.message()));
}

// There is one set of entries, not one for each program. Both copies are called quorvel.exe, so
// only the folder tells them apart: a check that compared file names alone would take both for
// registered.
void TestShellIntegration::registeringAnotherProgramTakesOver() {
    const QString portable = program(QStringLiteral("portable/quorvel.exe"));
    const QString installed = program(QStringLiteral("installed/quorvel.exe"));
    QVERIFY(!registerShellIntegration(installed, places));
    QVERIFY(isShellIntegrationRegistered(installed, places));
    QVERIFY(!isShellIntegrationRegistered(portable, places));
    // Registers over the entries of the installed copy without removing them first; the second
    // call has to replace them.
    QVERIFY(!registerShellIntegration(portable, places));
    QVERIFY(isShellIntegrationRegistered(portable, places));
    QVERIFY(!isShellIntegrationRegistered(installed, places));
}

void TestShellIntegration::aMissingPieceIsNotRegistered_data() {
    QTest::addColumn<QString>("piece");
    QTest::newRow("files' verb") << QStringLiteral("*");
    QTest::newRow("folders' verb") << QStringLiteral("Directory");
    QTest::newRow("shortcut") << QStringLiteral("Quorvel.lnk");
}

// Registers everything, takes away one of the three pieces and expects "not registered", so the
// check has to look at both verbs and the shortcut.
void TestShellIntegration::aMissingPieceIsNotRegistered() {
    QFETCH(QString, piece);
    const QString exe = program(QStringLiteral("quorvel.exe"));
    QVERIFY(!registerShellIntegration(exe, places));
    // The row's text also chooses the way of removal: a name ending in ".lnk" is the shortcut
    // file, anything else is a kind for verb().
    if (piece.endsWith(QLatin1String(".lnk")))
        QVERIFY(QFile::remove(link()));
    else
        QCOMPARE(RegDeleteTreeW(HKEY_CURRENT_USER, verb(piece).toStdWString().c_str()),
                 LONG(ERROR_SUCCESS));
    QVERIFY(!isShellIntegrationRegistered(exe, places));
}

void TestShellIntegration::failuresSayWhatAndWhy_data() {
    // Each row switches on one obstacle. The step travels as an int, so the enum need not be made
    // known to Qt's meta-type system.
    QTest::addColumn<bool>("volatileClasses");
    QTest::addColumn<bool>("sendToUnderAFile");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("start");
    // No lasting key may be made under a key that ends with the session.
    QTest::newRow("registry") << true << false << int(Step::WriteKey)
                              << QStringLiteral("无法写入注册表：HKEY_CURRENT_USER\\");
    QTest::newRow("shortcut") << false << true << int(Step::WriteShortcut)
                              << QStringLiteral("无法创建“发送到”快捷方式：");
}

void TestShellIntegration::failuresSayWhatAndWhy() {
    QFETCH(bool, volatileClasses);
    QFETCH(bool, sendToUnderAFile);
    QFETCH(int, step);
    QFETCH(QString, start);
    const QString exe = program(QStringLiteral("quorvel.exe"));
    // The classes key has to exist as volatile before registering, since the option only counts
    // when a key is created. Closing the handle leaves the key in place until cleanup() deletes
    // it.
    if (volatileClasses) {
        HKEY handle = nullptr;
        QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, places.classesKey.toStdWString().c_str(), 0,
                                 nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &handle,
                                 nullptr),
                 LONG(ERROR_SUCCESS));
        RegCloseKey(handle);
    }
    // A plain file stands where a folder is needed, so "a file/SendTo" cannot be created and no
    // shortcut can be saved there. The registry is left writable, so this row gets as far as the
    // shortcut.
    if (sendToUnderAFile) {
        QFile file(folder->filePath(QStringLiteral("a file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        places.sendToFolder = file.fileName() + QStringLiteral("/SendTo");
    }

    const ShellFailure failure = registerShellIntegration(exe, places);
    QCOMPARE(int(failure.step), step);
    // The message is checked from both ends: it opens with what failed and, below, closes with the
    // system's reason.
    QVERIFY2(failure.message().startsWith(start), qPrintable(failure.message()));
    // The system's own words, not a number.
    QVERIFY(!failure.reason.isEmpty());
    QVERIFY2(!failure.reason.startsWith(QLatin1String("Windows error")),
             qPrintable(failure.reason));
    QVERIFY(failure.message().endsWith(failure.reason));
    // Whatever a failed call has already written must not pass for a registration.
    QVERIFY(!isShellIntegrationRegistered(exe, places));
}

// The one test that asks for the user's real places; it only looks at them and registers nothing.
// The full folder path differs between accounts, so only its existence and its last part are
// checked.
void TestShellIntegration::userPlacesAreTheUsersClassesAndSendTo() {
    ShellPlaces user;
    const ShellFailure failure = userShellPlaces(&user);
    QVERIFY2(!failure, qPrintable(failure.message()));
    QCOMPARE(user.classesKey, QStringLiteral("Software\\Classes"));
    QVERIFY2(QFileInfo(user.sendToFolder).isDir(), qPrintable(user.sendToFolder));
    QCOMPARE(QFileInfo(user.sendToFolder).fileName(), QStringLiteral("SendTo"));
}

// No window is needed, but an application object is: program() asks it for the path of the running
// test.
QTEST_GUILESS_MAIN(TestShellIntegration)
#include "tst_shellintegration.moc"
