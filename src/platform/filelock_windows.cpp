#include "filelock.h"

#include <QDir>
#include <windows.h>

namespace {

QString systemReason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                            : QStringLiteral("Windows error %1").arg(error);
    LocalFree(text);
    return reason;
}

FileLock::Problem problemOfAttributes(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return FileLock::Problem::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileLock::Problem::Folder;
    return FileLock::Problem::None;
}

FileLock::Problem problemOfError(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return FileLock::Problem::NoPermission;
    case ERROR_WRITE_PROTECT:
        return FileLock::Problem::ReadOnlySystem;
    default:
        return FileLock::Problem::Other;
    }
}

// The first byte of the file, far beyond any content it might have.
constexpr DWORD kLockedOffsetHigh = 0x7fffffff;

OVERLAPPED lockedRange(HANDLE event) {
    OVERLAPPED range{};
    range.OffsetHigh = kLockedOffsetHigh;
    range.hEvent = event;
    return range;
}

} // namespace

FileLock::FileLock(const QString& path, int waitMs) {
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const DWORD before = GetFileAttributesW(native.c_str());
    if (before != INVALID_FILE_ATTRIBUTES && problemOfAttributes(before) != Problem::None) {
        problem_ = problemOfAttributes(before);
        reason_ =
            systemReason(problem_ == Problem::Folder ? ERROR_DIRECTORY : ERROR_CANT_ACCESS_FILE);
        return;
    }
    // The link itself is opened, never what it points to, and the open file
    // is checked again: the name may have changed in between.
    const HANDLE file = CreateFileW(
        native.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        problem_ = problemOfError(error);
        reason_ = systemReason(error);
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        problemOfAttributes(info.dwFileAttributes) != Problem::None) {
        problem_ = problemOfAttributes(info.dwFileAttributes);
        if (problem_ == Problem::None)
            problem_ = Problem::NotRegular;
        reason_ =
            systemReason(problem_ == Problem::Folder ? ERROR_DIRECTORY : ERROR_CANT_ACCESS_FILE);
        CloseHandle(file);
        return;
    }

    // The wait is the system's own: the event is set when the lock is given,
    // and a wait that runs out is cancelled.
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        problem_ = Problem::Other;
        reason_ = systemReason(error);
        return;
    }
    OVERLAPPED range = lockedRange(event);
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK;
    if (waitMs <= 0)
        flags |= LOCKFILE_FAIL_IMMEDIATELY;
    bool locked = LockFileEx(file, flags, 0, 1, 0, &range);
    DWORD error = locked ? ERROR_SUCCESS : GetLastError();
    if (!locked && error == ERROR_IO_PENDING) {
        DWORD unused = 0;
        if (WaitForSingleObject(event, static_cast<DWORD>(waitMs)) == WAIT_OBJECT_0) {
            locked = GetOverlappedResult(file, &range, &unused, FALSE);
        } else {
            CancelIoEx(file, &range);
            // The lock may have come just before the cancel.
            locked = GetOverlappedResult(file, &range, &unused, TRUE);
        }
        error = locked ? ERROR_SUCCESS : GetLastError();
    }
    CloseHandle(event);
    if (locked) {
        state_ = State::Held;
        handle_ = reinterpret_cast<std::intptr_t>(file);
        return;
    }
    CloseHandle(file);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_OPERATION_ABORTED ||
        error == ERROR_IO_PENDING) {
        state_ = State::Busy;
        return;
    }
    problem_ = problemOfError(error);
    reason_ = systemReason(error);
}

FileLock::~FileLock() {
    if (state_ != State::Held)
        return;
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    OVERLAPPED range = lockedRange(nullptr);
    UnlockFileEx(file, 0, 1, 0, &range);
    CloseHandle(file);
}
