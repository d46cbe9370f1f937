/*
 * Passes the bytes to stdio unconverted; the final flush reveals errors that buffering hid.
 */
#include "console.h"

bool writeUtf8(std::FILE* stream, const std::string& text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size())
        return false;
    return std::fflush(stream) == 0 && !std::ferror(stream);
}
