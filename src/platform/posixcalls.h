#pragma once

#include <sys/types.h>

// The system calls through which the POSIX writer touches the disk. Tests
// replace one of them to make it fail as a full or broken disk would.
struct PosixFileCalls {
    int (*mkostemp)(char* pattern, int flags);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fdatasync)(int fd);
    int (*fallocate)(int fd, int mode, off_t offset, off_t length);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*openFolder)(const char* path); // for reading, as fsync needs it
    int (*fsync)(int fd);
};

// The calls in use; the real ones unless a test has put others in place.
PosixFileCalls& posixFileCalls();
// The real system calls.
PosixFileCalls realPosixFileCalls();
