/*
 * Turns the fast paths on unless the variable is exactly off.
 */
#include "fastpaths.h"

#include <QString>

bool fastPathsOn() {
    static const bool on = qEnvironmentVariable("QUORVEL_FAST_PATHS") != QLatin1String("off");
    return on;
}
