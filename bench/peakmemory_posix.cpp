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

double peakMegabytesOfThisProcess() {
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
