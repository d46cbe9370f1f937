#pragma once

#include "database.h"
#include "filelock.h"

#include <QString>
#include <functional>

// The lock of data.json, held from the read of a change to its write, so that
// two writers (the windows, the command line, another copy of the program)
// each change the latest content and never lose each other's change. Readers
// take no lock: the file is only ever replaced whole.
//
// It is the system's lock on the file data.json.lock beside it (see
// FileLock): a holder that dies has released it, so nothing is ever stale,
// and waiters are woken in turn when it is let go. The file is made once and
// kept; what it holds does not matter.
class DataFileLock {
public:
    static constexpr int kDefaultWaitMs = 10000;

    // Waits up to `waitMs` for another holder to finish; throws StoreError
    // (Busy) when it does not, or (WriteFailed) at once when data.json.lock
    // cannot serve as a lock: a folder, a link, a file it may not open.
    explicit DataFileLock(const QString& dataPath, int waitMs = kDefaultWaitMs);
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;

    static QString lockPathFor(const QString& dataPath);

private:
    FileLock lock_;
};

// One change of data.json, under its lock from the read to the write: reads
// the file, lets `change` edit the database, and writes it back whole unless
// `change` returns false (nothing to write). Failures are thrown as
// StoreError; nothing is written after one.
void changeDataFile(const QString& dataPath, const std::function<bool(Database&)>& change);
// The same, with the lock already held by the caller.
// `beforeReplace`, when given, runs right before the file is replaced.
void changeWholeDataFile(const QString& dataPath, const std::function<bool(Database&)>& change,
                         const std::function<void()>& beforeReplace = {});
