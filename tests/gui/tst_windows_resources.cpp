// What Explorer reads from the two shipped programs: the version block of
// Properties → Details, the manifest, and the icon. Windows only.

#include "version.h"

#include <QtTest>
#include <windows.h>

namespace {

// The text of one entry of the program's version block; null when missing.
QString versionValue(const QString& program, const QString& name) {
    // Three failures share one null result: no version block, an unreadable file, or no such
    // entry. A caller that compares it with a non-empty text fails in each case.
    const std::wstring path = program.toStdWString();
    DWORD ignored = 0;
    // The first call only asks for the size, so that the block can be allocated before the second
    // call fills it.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return QString();
    QByteArray block(int(size), Qt::Uninitialized);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return QString();
    // The string table is fixed in the query: an entry that a program keeps under another table is
    // not found.
    const std::wstring query =
        (QStringLiteral("\\StringFileInfo\\080404b0\\") + name).toStdWString();
    void* value = nullptr;
    UINT length = 0;
    // On success `value` points into `block`; it is not freed separately, and the text must be
    // copied out before `block` goes.
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0)
        return QString();
    // For string entries the length counts the closing null character: "Quorvel" is reported as 8,
    // and 7 characters are taken.
    return QString::fromWCharArray(static_cast<const wchar_t*>(value), int(length) - 1);
}

// The resource of `type` and `name` in the program, as bytes.
QByteArray resource(const QString& program, LPCWSTR type, LPCWSTR name) {
    // Mapped as data, the program does not run and its entry point is not called; only its
    // resources can be read.
    const HMODULE module =
        LoadLibraryExW(program.toStdWString().c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return {};
    QByteArray bytes;
    // FindResourceW wants the name before the type, the reverse of this function's parameters. The
    // bytes are copied into `bytes` here because LockResource points into the mapped module, which
    // FreeLibrary releases below. A missing resource leaves `bytes` empty, just as a program that
    // cannot be loaded does.
    if (const HRSRC found = FindResourceW(module, name, type))
        if (const HGLOBAL loaded = LoadResource(module, found))
            bytes = QByteArray(static_cast<const char*>(LockResource(loaded)),
                               int(SizeofResource(module, found)));
    FreeLibrary(module);
    return bytes;
}

} // namespace

class TestWindowsResources : public QObject {
    Q_OBJECT

private slots:
    void carriesVersionManifestAndIcon_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("description");
        QTest::newRow("quorvel") << QStringLiteral(QUORVEL_PROGRAM)
                                 << QStringLiteral("Quorvel 文件标签");
        QTest::newRow("quorvel-cli")
            << QStringLiteral(QUORVEL_CLI) << QStringLiteral("Quorvel 命令行工具");
    }

    void carriesVersionManifestAndIcon() {
        QFETCH(QString, program);
        QFETCH(QString, description);
        // The OriginalFilename entry is checked against the file's name on disk, so renaming a
        // program without changing its version block fails here.
        const QString file = QFileInfo(program).fileName();

        QCOMPARE(versionValue(program, "ProductName"), QStringLiteral("Quorvel"));
        QCOMPARE(versionValue(program, "ProductVersion"), QStringLiteral(QUORVEL_VERSION));
        QCOMPARE(versionValue(program, "FileVersion"), QStringLiteral(QUORVEL_VERSION));
        QCOMPARE(versionValue(program, "FileDescription"), description);
        QCOMPARE(versionValue(program, "OriginalFilename"), file);
        QVERIFY(versionValue(program, "LegalCopyright").startsWith(QStringLiteral("Copyright ©")));

        const QString manifest =
            QString::fromUtf8(resource(program, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1)));
        // The settings are matched as plain text, so the manifest's spacing and attribute order
        // count too. The closing "<" pins the whole value: "PerMonitor<" does not match
        // "PerMonitorV2<".
        for (const char* setting :
             {"<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm<",
              "<dpiAwareness "
              "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitor<",
              "<longPathAware "
              "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<",
              "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
              "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
              "<requestedExecutionLevel level=\"asInvoker\""})
            QVERIFY2(manifest.contains(QLatin1String(setting)), setting);

        // The icon group is looked up by a text name, not by a number, so the resource script has
        // to keep that name.
        QVERIFY(
            !resource(program, MAKEINTRESOURCEW(14), L"IDI_ICON1") /* RT_GROUP_ICON */.isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestWindowsResources)
#include "tst_windows_resources.moc"
