#pragma once

// Every user action parses the whole data.json into fresh memory and frees it
// again; at 100,000 files that is tens of megabytes. By default glibc hands
// such large blocks back to the system at once, so the next action pays for
// page faults on all of it again. Keeping freed memory in the heap for reuse
// makes every action after the first as fast as the parse itself. Elsewhere
// the C library's own behaviour stands and this does nothing.
void keepFreedMemoryForReuse();

// Whether keepFreedMemoryForReuse() tunes anything on this platform.
bool freedMemoryTuningApplies();
