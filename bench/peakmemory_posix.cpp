#include "peakmemory.h"

#include <sys/resource.h>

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
