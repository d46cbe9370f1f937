#include "atomicwrite.h"
#include "filledinmemory.h"
#include "producecontent.h"
#include "systemreason_windows.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cctype>
#include <windows.h>

namespace {

ReplaceFailure failure(ReplaceFailure::Step step, DWORD error) {
    ReplaceFailure result;
    result.step = step;
    result.reason = systemReason(error);
    return result;
}

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// A reader (a virus scanner, an editor, the other program) that holds the file
// open can make the replace fail for a moment.
bool transient(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

// The start of a temporary file's name for `path`: `.NAME.` and eight
// hexadecimal digits and `.tmp` follow.
QString temporaryPrefix(const QString& path) {
    return QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1Char('.');
}

bool isTemporaryName(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix, Qt::CaseInsensitive) || name.size() != prefix.size() + 12 ||
        !name.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive))
        return false;
    for (int i = prefix.size(); i < prefix.size() + 8; ++i)
        if (!isxdigit(name.at(i).unicode() < 0x80 ? name.at(i).toLatin1() : 'g'))
            return false;
    return true;
}

} // namespace

void removeLeftoverTemporaries(const QString& path) {
    const QFileInfo info(path);
    const QString targetPath = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    const QString folder = QFileInfo(targetPath).absolutePath();
    const QString prefix = temporaryPrefix(path);
    WIN32_FIND_DATAW found{};
    const std::wstring pattern =
        native(folder + QLatin1Char('/') + prefix + QStringLiteral("*.tmp"));
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
            isTemporaryName(name, prefix))
            DeleteFileW(native(folder + QLatin1Char('/') + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

ReplaceFailure replaceFileContents(const QString& path, const char* data, std::size_t size) {
    return replaceFileWith(
        path, [&](const PieceSink& write) { return write(std::string_view(data, size)); });
}

// A mapped file cannot be replaced on Windows: the bytes are made in memory.
ReplaceFailure replaceFileFilled(const QString& path, std::size_t size,
                                 const std::function<void(char* at)>& fill,
                                 const std::function<void()>& beforeReplace,
                                 WrittenBytes* written) {
    return replaceFileFilledInMemory(path, size, fill, beforeReplace, written);
}

ReplaceFailure replaceFileWith(const QString& path,
                               const std::function<bool(const PieceSink&)>& produce,
                               const std::function<void()>& beforeReplace) {
    using Step = ReplaceFailure::Step;
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return failure(Step::BrokenLink, ERROR_PATH_NOT_FOUND);
    const QString targetPath = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    const std::wstring target = native(targetPath);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (existed && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return failure(Step::NotRegular, ERROR_DIRECTORY);
    // The user marked it read-only: it is not replaced behind the user's back.
    if (existed && (attributes & FILE_ATTRIBUTE_READONLY))
        return failure(Step::ReadOnly, ERROR_ACCESS_DENIED);

    const QString folder = QFileInfo(targetPath).absolutePath();
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = native(folder + QLatin1Char('/') + temporaryPrefix(path) +
                           QStringLiteral("%1.tmp").arg(QRandomGenerator::global()->generate(), 8,
                                                        16, QLatin1Char('0')));
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_WRITE_PROTECT)
            return failure(Step::ReadOnlySystem, ERROR_WRITE_PROTECT);
        ReplaceFailure result = failure(Step::CreateTemporary, GetLastError());
        result.fileItselfWritable = existed && !(attributes & FILE_ATTRIBUTE_READONLY);
        return result;
    }
    const auto abandon = [&](Step step, DWORD error, bool closeIt = true) {
        if (closeIt)
            CloseHandle(file);
        DeleteFileW(temporary.c_str());
        return failure(step, error);
    };

    // The reason is kept at once: the producer goes on to its end.
    DWORD writeError = 0;
    const PieceSink write = [&](std::string_view content) {
        const char* data = content.data();
        std::size_t size = content.size();
        while (size > 0) {
            // WriteFile takes at most 4 GB at once; 1 GB pieces stay well below.
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
            DWORD written = 0;
            if (!WriteFile(file, data, piece, &written, nullptr) || written != piece) {
                writeError = GetLastError();
                return false;
            }
            data += piece;
            size -= piece;
        }
        return true;
    };
    if (!produceContent(produce, write, [&] { abandon(Step::Write, 0); }))
        return abandon(Step::Write, writeError);
    if (!FlushFileBuffers(file))
        return abandon(Step::Flush, GetLastError());
    if (!CloseHandle(file))
        return abandon(Step::Close, GetLastError(), false);
    if (beforeReplace) {
        try {
            beforeReplace();
        } catch (...) {
            DeleteFileW(temporary.c_str());
            throw;
        }
    }

    // One step that either puts the whole new file in place or leaves the old
    // one, written through to the disk before it returns. (ReplaceFileW would
    // keep more of the old file's attributes, but leaves a backup file behind
    // whenever it fails.) Retried briefly while another program has the file
    // open.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(temporary.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {};
        const DWORD error = GetLastError();
        if (!transient(error) || attempt == 20)
            return abandon(Step::Replace, error, false);
        Sleep(50);
    }
}

bool linkDurably(const QString& existing, const QString& linkPath) {
    // What another program wrote without flushing is flushed first: the new
    // name must not come to the disk ahead of the content it names. NTFS
    // writes the name itself through its journal. A second name for a
    // symbolic link would follow whatever the link later leads to.
    if (QFileInfo(existing).isSymLink())
        return false;
    const HANDLE file = CreateFileW(native(existing).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(file);
    CloseHandle(file);
    return flushed && CreateHardLinkW(native(linkPath).c_str(), native(existing).c_str(), nullptr);
}
