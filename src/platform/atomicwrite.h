#pragma once

#include "piecesink.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>

// What went wrong when a file was replaced, for the caller to tell the user.
struct ReplaceFailure {
    enum class Step {
        None,            // it worked
        NotRegular,      // the path is a folder, a pipe or a device
        BrokenLink,      // the path is a symbolic link to nothing, or links in a loop
        ReadOnly,        // the file is marked read-only, or the user may not write it
        ReadOnlySystem,  // the file system is mounted read-only
        TooLarge,        // more bytes than the system writes at once
        CreateTemporary, // no temporary file could be made beside the file
        Write,           // writing the temporary file failed
        KeepAttributes,  // the old file's mode, owner or group could not be given to the new one
        Flush,           // flushing it to the disk failed
        Close,           // closing it failed
        Replace,         // putting it in the file's place failed
        FlushFolder,     // the file was replaced, but its folder could not be flushed
    };
    Step step = Step::None;
    QString reason; // the system's own words, e.g. "No space left on device"
    // With CreateTemporary: the file itself could have been written, only the
    // folder refuses new files.
    bool fileItselfWritable = false;

    explicit operator bool() const { return step != Step::None; }
};

// Replaces the content of the file at `path` with the `size` bytes at `data`,
// so that the file always holds either all of the old or all of the new
// content: the bytes go to a temporary file in the same folder, every write is
// checked, the file is flushed to the disk and closed (both checked), the old
// file's mode (and, where the process may set them, owner and group) are kept,
// and then the temporary file takes the file's place in one step. On any
// failure before that step the old file stays as it was and the temporary
// file is removed. A path that is a symbolic link has its target replaced;
// a link that leads nowhere is refused, never replaced by a file.
ReplaceFailure replaceFileContents(const QString& path, const char* data, std::size_t size);

// The same replace, with the content made while it is written: `produce`
// gives it piece by piece to a sink that writes each to the temporary file
// (false when it could not: the failure then says why), and returns false
// once a piece could not be written. If `produce` throws, the temporary file is removed, the old
// file stays, and the exception goes on to the caller. `beforeReplace`, when
// given, runs once the temporary file is on the disk, right before it takes
// the file's place; when it throws, the same.
ReplaceFailure replaceFileWith(const QString& path,
                               const std::function<bool(const PieceSink&)>& produce,
                               const std::function<void()>& beforeReplace = {});

// The bytes a replace wrote, where they were made, for as long as this is
// held: the new file's own pages, or memory of their own.
struct WrittenBytes {
    const char* data = nullptr;
    std::size_t size = 0;
    std::shared_ptr<const void> owner;
    // The bytes in [from, to) are not read again soon: their memory may go.
    std::function<void(std::size_t from, std::size_t to)> release;
};

// The same replace, for content whose `size` is known before it is made:
// `fill` writes the bytes straight into the temporary file's pages, from as
// many threads as it likes, so that neither a block of memory of that size
// nor a copy is needed. The room is reserved on the disk first, so that a
// full disk fails the write before anything is made. Where the system or
// the file system cannot give the pages, the bytes are made in memory and
// written. `written`, when given, receives the bytes once they are in the
// file's place. If `fill` throws, as replaceFileWith.
ReplaceFailure replaceFileFilled(const QString& path, std::size_t size,
                                 const std::function<void(char* at)>& fill,
                                 const std::function<void()>& beforeReplace = {},
                                 WrittenBytes* written = nullptr);

// Gives the file at `existing` a second name, `linkPath`, once its content
// is on the disk, and flushes the folder of the new name: a copy that takes
// neither time nor space, as long as the file is only ever replaced, never
// written in place. A symbolic link is followed. False, with nothing made,
// where the system or the file system cannot (no hard links, another
// volume, the name taken): the caller then copies.
bool linkDurably(const QString& existing, const QString& linkPath);

// Removes the temporary files that a replace of `path` left behind when its
// process ended before the end (killed, or the machine stopped): files of
// the folder named as the replace names them, and only those. The caller
// holds the lock that every replace of `path` is made under, so none of them
// belongs to a replace still under way.
void removeLeftoverTemporaries(const QString& path);
