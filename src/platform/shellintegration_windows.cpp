#include "shellintegration.h"

#include "systemreason_windows.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

using Step = ShellFailure::Step;

ShellFailure failure(Step step, const QString& place, DWORD error) {
    ShellFailure result;
    result.step = step;
    result.place = place;
    result.reason = systemReason(error);
    return result;
}

// The system's words are kept by the Windows error inside the COM result.
ShellFailure comFailure(Step step, const QString& place, HRESULT error) {
    const DWORD code =
        HRESULT_FACILITY(error) == FACILITY_WIN32 ? HRESULT_CODE(error) : static_cast<DWORD>(error);
    return failure(step, place, code);
}

std::wstring wide(const QString& text) {
    return text.toStdWString();
}

QString windowsPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

bool samePath(const QString& one, const QString& other) {
    return QDir::cleanPath(QDir::fromNativeSeparators(one))
               .compare(QDir::cleanPath(QDir::fromNativeSeparators(other)), Qt::CaseInsensitive) ==
           0;
}

// The verb's key for every file ("*") or for folders ("Directory").
QString verbKey(const ShellPlaces& places, const char* kind) {
    return places.classesKey + QLatin1Char('\\') + QLatin1String(kind) +
           QStringLiteral("\\shell\\") + QLatin1String(shellVerbKey);
}

const char* const verbKinds[] = {"*", "Directory"};

// The program and the selected path, each one argument: Explorer puts the
// path in place of %1 and starts the program itself, no shell in between.
QString verbCommand(const QString& program) {
    return QLatin1Char('"') + windowsPath(program) + QStringLiteral("\" \"%1\"");
}

QString shortcutPath(const ShellPlaces& places) {
    return QDir::toNativeSeparators(places.sendToFolder + QStringLiteral("/Quorvel.lnk"));
}

// Holds one handle or COM object, let go with `release` when it goes.
template <class Handle, void (*release)(Handle)> class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (handle)
            release(handle);
    }
    Handle operator->() const { return handle; }
    void** out() { return reinterpret_cast<void**>(&handle); }
    Handle handle = nullptr;
};

void closeKey(HKEY key) {
    RegCloseKey(key);
}

template <class T> void releaseObject(T* object) {
    object->Release();
}

// A key of HKEY_CURRENT_USER, opened or made, closed when it goes.
using Key = Held<HKEY, closeKey>;

// One reference to a COM object.
template <class T> using ComRef = Held<T*, releaseObject<T>>;

ShellFailure writeString(const QString& keyPath, const QString& name, const QString& value) {
    Key key;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, wide(keyPath).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key.handle, nullptr);
    if (status == ERROR_SUCCESS) {
        const std::wstring text = wide(value);
        status = RegSetValueExW(key.handle, name.isEmpty() ? nullptr : wide(name).c_str(), 0,
                                REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    if (status != ERROR_SUCCESS)
        return failure(Step::WriteKey, keyPath, static_cast<DWORD>(status));
    return {};
}

// A string value of a key of HKEY_CURRENT_USER; nothing when the key or the
// value is missing or is not a string.
std::optional<QString> readString(const QString& keyPath, const QString& name) {
    const std::wstring key = wide(keyPath);
    const std::wstring value = wide(name);
    const wchar_t* valueName = name.isEmpty() ? nullptr : value.c_str();
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), valueName, RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), valueName, RRF_RT_REG_SZ, nullptr, text.data(),
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return QString::fromWCharArray(text.data());
}

ShellFailure removeKey(const QString& keyPath) {
    const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, wide(keyPath).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return failure(Step::RemoveKey, keyPath, static_cast<DWORD>(status));
    return {};
}

// COM for the shell's link object, on this thread for as long as it lives.
// A thread where Qt (or anyone) has already started COM keeps it as it is.
class ComScope {
public:
    ComScope() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(result))
            CoUninitialize();
    }

private:
    HRESULT result;
};

ShellFailure writeShortcut(const QString& path, const QString& program) {
    ComScope com;
    const std::wstring target = wide(windowsPath(program));
    const std::wstring folder = wide(QDir::toNativeSeparators(QFileInfo(program).absolutePath()));
    const std::wstring description = wide(shellVerbText());
    ComRef<IShellLinkW> link;
    ComRef<IPersistFile> file;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, link.out());
    if (SUCCEEDED(result))
        result = link->SetPath(target.c_str());
    if (SUCCEEDED(result))
        result = link->SetWorkingDirectory(folder.c_str());
    if (SUCCEEDED(result))
        result = link->SetIconLocation(target.c_str(), 0);
    if (SUCCEEDED(result))
        result = link->SetDescription(description.c_str());
    if (SUCCEEDED(result))
        result = link->QueryInterface(IID_IPersistFile, file.out());
    if (SUCCEEDED(result))
        result = file->Save(wide(path).c_str(), TRUE);
    if (FAILED(result))
        return comFailure(Step::WriteShortcut, path, result);
    return {};
}

// The program a shortcut starts; nothing when it cannot be read.
std::optional<QString> shortcutTarget(const QString& path) {
    // Asked of the system: Qt takes a .lnk for the file it points at.
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    ComScope com;
    ComRef<IShellLinkW> link;
    ComRef<IPersistFile> file;
    std::vector<wchar_t> target(32768, L'\0');
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, link.out());
    if (SUCCEEDED(result))
        result = link->QueryInterface(IID_IPersistFile, file.out());
    if (SUCCEEDED(result))
        result = file->Load(wide(path).c_str(), STGM_READ);
    if (FAILED(result))
        return std::nullopt;
    // The target as the shell's item list names it, in full Unicode; the
    // link's own path text is 8-bit on Wine, which loses a Chinese name.
    PIDLIST_ABSOLUTE items = nullptr;
    if (link->GetIDList(&items) == S_OK && items) {
        const BOOL named = SHGetPathFromIDListEx(items, target.data(),
                                                 static_cast<DWORD>(target.size()), GPFIDL_DEFAULT);
        CoTaskMemFree(items);
        if (named)
            return QString::fromWCharArray(target.data());
    }
    if (link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, 0) != S_OK)
        return std::nullopt;
    return QString::fromWCharArray(target.data());
}

ShellFailure removeShortcut(const QString& path) {
    if (!DeleteFileW(wide(path).c_str())) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return failure(Step::RemoveShortcut, path, error);
    }
    return {};
}

} // namespace

bool shellIntegrationAvailable() {
    return true;
}

ShellFailure userShellPlaces(ShellPlaces* places) {
    places->classesKey = QStringLiteral("Software\\Classes");
    wchar_t* folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_SendTo, KF_FLAG_CREATE, nullptr, &folder);
    if (SUCCEEDED(result))
        places->sendToFolder = QDir::fromNativeSeparators(QString::fromWCharArray(folder));
    CoTaskMemFree(folder);
    if (FAILED(result))
        return comFailure(Step::FindSendTo, QString(), result);
    return {};
}

ShellFailure registerShellIntegration(const QString& program, const ShellPlaces& places) {
    for (const char* kind : verbKinds) {
        const QString key = verbKey(places, kind);
        if (ShellFailure failed = writeString(key, QString(), shellVerbText()))
            return failed;
        if (ShellFailure failed = writeString(key, QStringLiteral("Icon"), windowsPath(program)))
            return failed;
        if (ShellFailure failed =
                writeString(key + QStringLiteral("\\command"), QString(), verbCommand(program)))
            return failed;
    }
    return writeShortcut(shortcutPath(places), program);
}

ShellFailure unregisterShellIntegration(const ShellPlaces& places) {
    for (const char* kind : verbKinds)
        if (ShellFailure failed = removeKey(verbKey(places, kind)))
            return failed;
    return removeShortcut(shortcutPath(places));
}

bool isShellIntegrationRegistered(const QString& program, const ShellPlaces& places) {
    for (const char* kind : verbKinds) {
        const std::optional<QString> command =
            readString(verbKey(places, kind) + QStringLiteral("\\command"), QString());
        if (!command || command->compare(verbCommand(program), Qt::CaseInsensitive) != 0)
            return false;
    }
    const std::optional<QString> target = shortcutTarget(shortcutPath(places));
    return target && samePath(*target, windowsPath(program));
}
