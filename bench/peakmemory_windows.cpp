/*
 * Reads the working set figures Windows keeps for the current process and converts bytes to
 * megabytes, giving -1 when the query fails.
 */
#include "peakmemory.h"

#include <windows.h>

#include <psapi.h>

double peakMegabytesOfThisProcess() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return counters.PeakWorkingSetSize / (1024.0 * 1024.0);
}

double peakMegabytesOfChildren() {
    // Children are not measured on Windows, so callers get the header's unknown value.
    return -1;
}

double currentMegabytesOfThisProcess() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return counters.WorkingSetSize / (1024.0 * 1024.0);
}
