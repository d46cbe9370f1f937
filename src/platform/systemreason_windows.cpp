/*
 * Turns a Windows error code into readable text, or into a line with the bare number when the
 * system has no message for it.
 */
#include "systemreason_windows.h"

QString systemReason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                            : QStringLiteral("Windows error %1").arg(error);
    // FormatMessageW allocated this buffer; after a failure the pointer is still null, which
    // LocalFree accepts.
    LocalFree(text);
    return reason;
}
