#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// What tells one state of a file from another without reading it: the file
// itself (device and inode, or volume and file index), its size and the time
// of its last write. A replace makes another file; a write in place moves the
// time (to the file system's tick) or the size.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::int64_t size = 0;
    std::uint64_t written = 0; // the last write's time, in the system's own unit

    bool operator==(const FileStamp& other) const {
        return device == other.device && file == other.file && size == other.size &&
               written == other.written;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of the file at `path`, or nothing when it cannot be had.
std::optional<FileStamp> fileStampOf(const QString& path);
