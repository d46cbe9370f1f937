#pragma once

#include "atomicwrite.h"

// Runs `produce` on the temporary file's writer. When making the content
// throws, `abandon` removes the temporary file before the exception goes on.
template <class Abandon>
bool produceContent(const std::function<bool(const PieceSink&)>& produce, const PieceSink& write,
                    Abandon&& abandon) {
    try {
        return produce(write);
    } catch (...) {
        abandon();
        throw;
    }
}
