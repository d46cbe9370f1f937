#include "peakmemory.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {
double peakMegabytes(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss / 1024.0;
}
} // namespace

// The high-water mark of this program's own memory. getrusage's counts from
// before the exec too: a child forked from a large parent (this benchmark's
// driver, once it has read a database of a million files) would show at
// least the parent's size. /proc knows the program's own, where it is.
double peakMegabytesOfThisProcess() {
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kilobytes = -1;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1)
                break;
        std::fclose(status);
        if (kilobytes >= 0)
            return kilobytes / 1024.0;
    }
    return peakMegabytes(RUSAGE_SELF);
}

double peakMegabytesOfChildren() {
    return peakMegabytes(RUSAGE_CHILDREN);
}

double currentMegabytesOfThisProcess() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    long pages = 0, resident = 0;
    const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? resident * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}
