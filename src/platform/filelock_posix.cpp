#include "filelock.h"

#include "deadlinewait.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Linux's locks of the open file (not of the process, which two threads of
// one program share); elsewhere flock, which is of the open file as well.
#ifdef F_OFD_SETLKW
int lockFile(int fd, bool wait) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
}
bool heldElsewhere(int error) {
    return error == EAGAIN || error == EACCES;
}
#else
int lockFile(int fd, bool wait) {
    return ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
}
bool heldElsewhere(int error) {
    return error == EWOULDBLOCK;
}
#endif

// Returns 0 once the lock is taken, or the error that stopped the wait.
int waitForLock(int fd) {
    for (;;) {
        if (lockFile(fd, true) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

// Whether the lock came within `waitMs`; false with errno 0 when the wait ran
// out, or with the error that ended it.
bool lockWithin(int fd, int waitMs) {
    std::optional<int> error;
    try {
        error = waitWithDeadline<int>(
            waitMs, [fd] { return waitForLock(fd); }, [fd] { ::close(fd); });
    } catch (const std::system_error& failure) {
        errno = failure.code().value();
        return false;
    }
    errno = error.value_or(0);
    return error == 0;
}

FileLock::Problem problemOf(int error) {
    switch (error) {
    case ELOOP:
#ifdef EMLINK
    case EMLINK: // what some systems say of a link opened with O_NOFOLLOW
#endif
        return FileLock::Problem::Link;
    case EISDIR:
        return FileLock::Problem::Folder;
    case EACCES:
    case EPERM:
        return FileLock::Problem::NoPermission;
    case EROFS:
        return FileLock::Problem::ReadOnlySystem;
    case ENXIO:
    case ENODEV:
        return FileLock::Problem::NotRegular;
    default:
        return FileLock::Problem::Other;
    }
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

FileLock::FileLock(const QString& path, int waitMs) {
    // Never through a link, never blocking on a pipe, never as the terminal.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        const int error = errno;
        problem_ = problemOf(error);
        reason_ = systemReason(error);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        problem_ = Problem::Other;
        reason_ = systemReason(error);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        problem_ = S_ISDIR(info.st_mode) ? Problem::Folder : Problem::NotRegular;
        reason_ = systemReason(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        return;
    }
    if (lockFile(fd, false) == 0) {
        state_ = State::Held;
        handle_ = fd;
        return;
    }
    int error = errno;
    if (heldElsewhere(error)) {
        if (waitMs <= 0) {
            ::close(fd);
            state_ = State::Busy;
            return;
        }
        if (lockWithin(fd, waitMs)) {
            state_ = State::Held;
            handle_ = fd;
            return;
        }
        error = errno;
        if (error == 0) {
            // The waiting thread has the file now, and closes it.
            state_ = State::Busy;
            cancelled_ = waitWasCancelled;
            return;
        }
    }
    ::close(fd);
    problem_ = problemOf(error);
    reason_ = systemReason(error);
}

FileLock::~FileLock() {
    // Closing the file is what lets the lock go.
    if (state_ == State::Held)
        ::close(static_cast<int>(handle_));
}

void cancelLockWaits(const std::atomic<bool>* cancel) {
    waitCancel = cancel;
}
