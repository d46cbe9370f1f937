#pragma once

#include <QString>
#include <windows.h>

// The system's own words for a Windows error code.
QString systemReason(DWORD error);
