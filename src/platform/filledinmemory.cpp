/*
 * Lets `fill` make the whole content in one block, which replaceFileWith is then given as a single
 * piece.
 */
#include "filledinmemory.h"

#include "bigblocks.h"

#include <algorithm>

ReplaceFailure replaceFileFilledInMemory(const QString& path, std::size_t size,
                                         const std::function<void(char* at)>& fill,
                                         const std::function<void()>& beforeReplace,
                                         WrittenBytes* written) {
    // A `size` of 0 still allocates 1 byte; deallocate gets this same figure.
    const std::size_t room = std::max<std::size_t>(size, 1);
    char* const block = static_cast<char*>(bigBlocks().allocate(room, 16));
    // Owned before `fill` runs, so a throw there still frees the block.
    const std::shared_ptr<const char> bytes(
        block, [room](const char* p) { bigBlocks().deallocate(const_cast<char*>(p), room, 16); });
    fill(block);
    const ReplaceFailure failed = replaceFileWith(
        path, [&](const PieceSink& write) { return write(std::string_view(block, size)); },
        beforeReplace);
    // Sharing `bytes` keeps the block alive after the return; on any other failure `*written`
    // stays untouched.
    if (written && (!failed || failed.step == ReplaceFailure::Step::FlushFolder))
        *written = {block, size, bytes, {}};
    return failed;
}
