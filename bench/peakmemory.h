#pragma once

// Peak resident memory in megabytes, of this process or of its finished
// children; -1 where the platform does not tell.
double peakMegabytesOfThisProcess();
double peakMegabytesOfChildren();
// Resident memory of this process now, in megabytes; -1 where unknown.
double currentMegabytesOfThisProcess();
