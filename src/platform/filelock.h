#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

// An exclusive lock on a file, kept by the operating system: it belongs to
// the open file, so a holder that ends in any way (killed, crashed, out of
// memory) has released it at once, and a waiter is woken by the release
// instead of looking again and again. Two objects of one process exclude each
// other like two processes do.
//
// The file is created when missing and never deleted: a holder keeps its
// lock on the file it opened, and a file deleted and made anew would let a
// second writer lock the new one meanwhile.
class FileLock {
public:
    enum class State {
        Held,     // this object holds the lock
        Busy,     // another holder kept it for the whole wait
        Unusable, // the file cannot serve as a lock: see problem()
    };
    enum class Problem {
        None,
        Folder,         // the path is a folder
        Link,           // the path is a symbolic link, which is never followed
        NotRegular,     // a pipe, a device or a socket
        NoPermission,   // it may not be opened for writing, or not made in its folder
        ReadOnlySystem, // the file system is mounted read-only
        Other,          // reason() says what
    };

    // Opens (or creates) the file at `path` and waits up to `waitMs` for the lock.
    FileLock(const QString& path, int waitMs);
    // Releases the lock; the file stays.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    State state() const { return state_; }
    // With Busy: the wait was cancelled (see cancelLockWaits), not run out.
    bool cancelled() const { return cancelled_; }
    bool held() const { return state_ == State::Held; }
    Problem problem() const { return problem_; }
    // With Unusable: the system's own words.
    const QString& reason() const { return reason_; }

private:
    State state_ = State::Unusable;
    Problem problem_ = Problem::None;
    QString reason_;
    std::intptr_t handle_ = -1; // the open file while held
    bool cancelled_ = false;
};

// While `cancel` is set on the calling thread, its waits for a lock end as
// soon as `*cancel` turns true (the lock is then Busy and cancelled()); null
// puts the plain wait back. Not owned.
void cancelLockWaits(const std::atomic<bool>* cancel);
