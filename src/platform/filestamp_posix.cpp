/*
 * Stamps a regular file from one stat call, without opening it.
 */
#include "filestamp.h"

#include <QFile>
#include <sys/stat.h>

std::optional<FileStamp> fileStampOf(const QString& path) {
    struct stat info {};
    // stat follows links: a link gets its target's stamp.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.file = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    // Whole nanoseconds: 2 s and 5 ns make 2000000005.
    stamp.written = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                    static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
    return stamp;
}
