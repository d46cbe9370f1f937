#include "console.h"

#include "transferall_windows.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

bool writeToConsole(HANDLE console, const std::string& text) {
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return transferAll(console, wide.data(), static_cast<DWORD>(wide.size()), ::WriteConsoleW);
}

} // namespace

bool writeUtf8(std::FILE* stream, const std::string& text) {
    if (std::fflush(stream) != 0)
        return false;
    // The bytes as they are: text mode would turn every "\n" into "\r\n", and
    // a script reading the output would see names that end in "\r".
    _setmode(_fileno(stream), _O_BINARY);
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode))
        return text.empty() || writeToConsole(handle, text);
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size())
        return false;
    return std::fflush(stream) == 0 && !std::ferror(stream);
}
