#include "atomicwrite.h"
#include "filemapping.h"
#include "filledinmemory.h"
#include "posixcalls.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

PosixFileCalls realPosixFileCalls() {
    return {::mkostemp,
            ::write,
            ::fchmod,
            ::fchown,
            ::fdatasync,
#ifdef __linux__
            ::fallocate,
#else
            [](int, int, off_t, off_t) {
                errno = ENOSYS;
                return -1;
            },
#endif
            ::close,
            ::rename,
            [](const char* path) { return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); },
            ::fsync};
}

PosixFileCalls& posixFileCalls() {
    static PosixFileCalls calls = realPosixFileCalls();
    return calls;
}

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

ReplaceFailure failure(ReplaceFailure::Step step, int error) {
    ReplaceFailure result;
    result.step = step;
    result.reason = systemReason(error);
    return result;
}

// Writes everything, going on after short writes and interruptions.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = posixFileCalls().write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The process's file mode mask, read without changing it: umask() is read only
// by setting it, and a file another thread made meanwhile would take the
// wrong mode. Linux tells it in /proc; where nothing tells it, the strictest
// mask keeps the new file to its owner, as mkostemp made it.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
    return 0077;
}

// Gives the new file the old one's owner and group, or as much of that as the
// process may set; false only when a permitted change fails.
bool keepOwner(int fd, const struct stat& old) {
    if (old.st_uid == geteuid() && old.st_gid == getegid())
        return true;
    if (posixFileCalls().fchown(fd, old.st_uid, old.st_gid) == 0)
        return true;
    if (errno != EPERM || geteuid() == 0)
        return false;
    // Not root: the group may still be one of ours.
    if (posixFileCalls().fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0 || errno == EPERM)
        return true;
    return false;
}

} // namespace

namespace {

// The folder that a replace of `path` makes its temporary file in, and the
// start of that file's name: `.NAME.` and six letters or digits follow.
std::pair<QByteArray, QByteArray> temporaryPlace(const QString& path) {
    QByteArray target = QFile::encodeName(path);
    if (char* resolved = ::realpath(target.constData(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    return {QFile::encodeName(QFileInfo(QFile::decodeName(target)).path()),
            "." + QFile::encodeName(QFileInfo(path).fileName()) + "."};
}

bool isTemporaryName(const char* name, const QByteArray& prefix) {
    if (std::strncmp(name, prefix.constData(), static_cast<std::size_t>(prefix.size())) != 0)
        return false;
    const char* rest = name + prefix.size();
    if (std::strlen(rest) != 6)
        return false;
    for (const char* c = rest; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

} // namespace

void removeLeftoverTemporaries(const QString& path) {
    const auto [folder, prefix] = temporaryPlace(path);
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(folder.constData()), ::closedir);
    if (!stream)
        return;
    while (const dirent* entry = ::readdir(stream.get())) {
        if (!isTemporaryName(entry->d_name, prefix))
            continue;
        const QByteArray leftover = folder + "/" + entry->d_name;
        struct stat info {};
        if (::lstat(leftover.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(leftover.constData());
    }
}

ReplaceFailure replaceFileContents(const QString& path, const char* data, std::size_t size) {
    if (size > static_cast<std::size_t>(SSIZE_MAX))
        return failure(ReplaceFailure::Step::TooLarge, EFBIG);
    return replaceFileWith(
        path, [&](const PieceSink& write) { return write(std::string_view(data, size)); });
}

namespace {

// What puts the content in the temporary file `fd`: true once it is there;
// false with the reason in `error` (0 when the content's maker gave up).
using ContentWriter = std::function<bool(int fd, int& error)>;

// The replace, with `content` putting the new bytes in the temporary file.
ReplaceFailure replaceBy(const QString& path, const ContentWriter& content,
                         const std::function<void()>& beforeReplace) {
    using Step = ReplaceFailure::Step;
    // A symbolic link stays a link: its target is what gets replaced. One
    // that leads nowhere is refused: a file in its place would hide the data.
    QByteArray target = QFile::encodeName(path);
    struct stat link {};
    if (char* resolved = ::realpath(target.constData(), nullptr)) {
        target = resolved;
        std::free(resolved);
    } else if (const int error = errno;
               error == ELOOP || (::lstat(target.constData(), &link) == 0 && S_ISLNK(link.st_mode))) {
        return failure(Step::BrokenLink, error);
    }
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return failure(Step::NotRegular, EINVAL);
    // A file the user may not write, or marked read-only for everyone (which
    // root may write all the same), is not replaced behind the user's back.
    if (existed && ::access(target.constData(), W_OK) != 0)
        return failure(errno == EROFS ? Step::ReadOnlySystem : Step::ReadOnly, errno);
    if (existed && (old.st_mode & 0222) == 0)
        return failure(Step::ReadOnly, EACCES);

    const auto [folder, prefix] = temporaryPlace(path);
    QByteArray pattern = folder + "/" + prefix + "XXXXXX";
    const int fd = posixFileCalls().mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        if (errno == EROFS)
            return failure(Step::ReadOnlySystem, errno);
        ReplaceFailure result = failure(Step::CreateTemporary, errno);
        result.fileItselfWritable = existed && ::access(target.constData(), W_OK) == 0;
        return result;
    }
    const auto abandon = [&](Step step, int error, bool closeIt = true) {
        if (closeIt)
            ::close(fd);
        ::unlink(pattern.constData());
        return failure(step, error);
    };

    int writeError = 0;
    bool written = false;
    try {
        written = content(fd, writeError);
    } catch (...) {
        abandon(Step::Write, 0);
        throw;
    }
    if (!written)
        return abandon(Step::Write, writeError);
    // mkostemp makes the file readable by its owner only.
    const mode_t mode = existed ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (posixFileCalls().fchmod(fd, mode) != 0)
        return abandon(Step::KeepAttributes, errno);
    if (existed && !keepOwner(fd, old))
        return abandon(Step::KeepAttributes, errno);
    if (posixFileCalls().fdatasync(fd) != 0)
        return abandon(Step::Flush, errno);
    if (posixFileCalls().close(fd) != 0)
        return abandon(Step::Close, errno, false);
    if (beforeReplace) {
        try {
            beforeReplace();
        } catch (...) {
            ::unlink(pattern.constData());
            throw;
        }
    }
    if (posixFileCalls().rename(pattern.constData(), target.constData()) != 0)
        return abandon(Step::Replace, errno, false);

    // The new name must reach the disk too, or a crash could bring back the
    // old file, or none.
    // A folder that cannot even be opened for it is told as one that cannot
    // be flushed.
    const int folderFd = posixFileCalls().openFolder(folder.constData());
    if (folderFd < 0)
        return failure(Step::FlushFolder, errno);
    const int synced = posixFileCalls().fsync(folderFd);
    const int error = errno;
    ::close(folderFd);
    // Some file systems cannot flush a folder at all: nothing to report.
    if (synced != 0 && error != EINVAL && error != ENOTSUP)
        return failure(Step::FlushFolder, error);
    return {};
}

// The file systems that cannot reserve a file's room ahead.
bool reservingUnsupported(int error) {
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

} // namespace

ReplaceFailure replaceFileWith(const QString& path,
                               const std::function<bool(const PieceSink&)>& produce,
                               const std::function<void()>& beforeReplace) {
    return replaceBy(
        path,
        [&](int fd, int& error) {
            // The reason is kept at once: the producer goes on to its end and
            // may change errno meanwhile.
            const PieceSink write = [&](std::string_view piece) {
                if (!writeAll(fd, piece.data(), piece.size())) {
                    error = errno;
                    return false;
                }
                return true;
            };
            return produce(write);
        },
        beforeReplace);
}

ReplaceFailure replaceFileFilled(const QString& path, std::size_t size,
                                 const std::function<void(char* at)>& fill,
                                 const std::function<void()>& beforeReplace,
                                 WrittenBytes* written) {
    if (size > static_cast<std::size_t>(SSIZE_MAX))
        return failure(ReplaceFailure::Step::TooLarge, EFBIG);
    std::shared_ptr<WritablePages> pages;
    bool unsupported = false;
    ReplaceFailure failed = replaceBy(
        path,
        [&](int fd, int& error) {
            if (size == 0) {
                fill(nullptr);
                return true;
            }
            // The room first: a page of the file that the disk cannot hold
            // would only tell so with a bus error, once the bytes are made.
            if (posixFileCalls().fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0) {
                error = errno;
                unsupported = reservingUnsupported(error);
                return false;
            }
            pages = std::make_shared<WritablePages>(fd, size);
            if (!pages->available()) {
                unsupported = true;
                return false;
            }
            fill(pages->data());
            if (!pages->intact()) {
                error = EIO;
                return false;
            }
            pages->seal();
            return true;
        },
        beforeReplace);
    if (unsupported)
        return replaceFileFilledInMemory(path, size, fill, beforeReplace, written);
    if (written && pages && (!failed || failed.step == ReplaceFailure::Step::FlushFolder)) {
        const WritablePages* const held = pages.get();
        *written = {held->data(), size, pages,
                    [held](std::size_t from, std::size_t to) { held->release(from, to); }};
    }
    return failed;
}

bool linkDurably(const QString& existing, const QString& linkPath) {
    const QByteArray from = QFile::encodeName(existing);
    const QByteArray to = QFile::encodeName(linkPath);
    // What another program wrote without flushing is flushed first: the new
    // name must not come to the disk ahead of the content it names.
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = posixFileCalls().fdatasync(fd) == 0;
    ::close(fd);
    if (!flushed || ::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                             AT_SYMLINK_FOLLOW) != 0)
        return false;
    const int folderFd =
        posixFileCalls().openFolder(QFile::encodeName(QFileInfo(linkPath).absolutePath()).constData());
    const bool synced = folderFd >= 0 && (posixFileCalls().fsync(folderFd) == 0 ||
                                          errno == EINVAL || errno == ENOTSUP);
    if (folderFd >= 0)
        ::close(folderFd);
    if (!synced)
        ::unlink(to.constData());
    return synced;
}
