#include "deadlinewait.h"
#include "filelock.h"
#include "systemreason_windows.h"

#include <QDir>
#include <optional>
#include <system_error>
#include <windows.h>

namespace {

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

// The one byte that is locked, far beyond any content the file might have.
OVERLAPPED lockedRange() {
    OVERLAPPED range{};
    range.OffsetHigh = 0x7fffffff;
    return range;
}

// Whether the lock came within `waitMs`; false with the last error
// ERROR_SUCCESS when the wait ran out, or with the error that ended it.
// (Wine does not wait for a lock of a file opened for overlapped use, so the
// wait is not the system's own with an event.)
bool lockWithin(HANDLE file, int waitMs) {
    std::optional<DWORD> error;
    try {
        error = waitWithDeadline<DWORD>(
            waitMs,
            [file] {
                OVERLAPPED range = lockedRange();
                return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range)
                           ? DWORD(ERROR_SUCCESS)
                           : GetLastError();
            },
            [file] { CloseHandle(file); });
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    SetLastError(error.value_or(ERROR_SUCCESS));
    return error == DWORD(ERROR_SUCCESS);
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
    const HANDLE file =
        CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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

    OVERLAPPED range = lockedRange();
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
        state_ = State::Held;
        handle_ = reinterpret_cast<std::intptr_t>(file);
        return;
    }
    DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION) {
        if (waitMs <= 0) {
            CloseHandle(file);
            state_ = State::Busy;
            return;
        }
        if (lockWithin(file, waitMs)) {
            state_ = State::Held;
            handle_ = reinterpret_cast<std::intptr_t>(file);
            return;
        }
        error = GetLastError();
        if (error == ERROR_SUCCESS) {
            // The waiting thread has the file now, and closes it.
            state_ = State::Busy;
            cancelled_ = waitWasCancelled;
            return;
        }
    }
    CloseHandle(file);
    problem_ = problemOfError(error);
    reason_ = systemReason(error);
}

FileLock::~FileLock() {
    if (state_ != State::Held)
        return;
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    OVERLAPPED range = lockedRange();
    UnlockFileEx(file, 0, 1, 0, &range);
    CloseHandle(file);
}

void cancelLockWaits(const std::atomic<bool>* cancel) {
    waitCancel = cancel;
}
