#pragma once

// Whether the store may take its fast paths: changes made in the text itself,
// and reads of some members or in place. With the environment variable
// QUORVEL_FAST_PATHS=off (read once) every call is served by a full parse
// and a write of the whole database instead: the same bytes and answers, which
// the test suite checks by running in both modes.
bool fastPathsOn();
