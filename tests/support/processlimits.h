#pragma once

#include <QString>

// What some tests need of the operating system beyond files and processes:
// a limit on the size of written files.
// Where the platform has no such thing, the test is skipped with the reason.

// Empty where FileSizeLimit works; otherwise why it cannot.
QString fileSizeLimitUnavailable();

// While alive, every write that would make a file larger than a few bytes
// fails, also for root.
class FileSizeLimit {
public:
    FileSizeLimit();
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct Saved;
    Saved* saved_;
};
