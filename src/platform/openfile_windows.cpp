/*
 * Hands the path to ShellExecuteW and turns a refusal into the system's words.
 */
#include "openfile.h"

#include "systemreason_windows.h"

#include <QDir>
#include <windows.h>
#include <shellapi.h>

bool openWithDesktop(const QString& filePath, QString* whyNot) {
    // A named local, because the pointer from c_str() must stay valid during the call.
    const std::wstring path = QDir::toNativeSeparators(filePath).toStdWString();
    // Values of 32 and less are errors; the rest stand for success.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32)
        return true;
    *whyNot = systemReason(result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : GetLastError());
    return false;
}
