#pragma once

#include "atomicwrite.h"

// replaceFileFilled with the bytes made in a block of memory of their own
// and written as any content: where the file's pages cannot be had.
ReplaceFailure replaceFileFilledInMemory(const QString& path, std::size_t size,
                                         const std::function<void(char* at)>& fill,
                                         const std::function<void()>& beforeReplace,
                                         WrittenBytes* written);
