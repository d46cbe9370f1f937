#pragma once

// Peak resident memory in megabytes, of this process or of its finished
// children; -1 where the platform does not tell.
double peakMegabytesOfThisProcess();
double peakMegabytesOfChildren();
