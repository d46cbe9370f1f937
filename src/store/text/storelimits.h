#pragma once

// What the store handles at most, in one place for its readers and writers.

#include <QtGlobal>
#include <cstddef>
#include <limits>

// How deep data.json may nest: reading and writing both stop beyond it.
inline constexpr std::size_t kDeepestNesting = 1000;

// The depth limit handed to the scan of the written form (scanCanonical), as
// it counts: it accepts no text that a full read would refuse as too deep.
inline constexpr std::size_t kDeepestScanned = kDeepestNesting - 2;

// The largest file that is read: offsets in it are ints, and a text that fails
// to parse is held in one QByteArray to say where.
inline constexpr qint64 kLargestDataFile = std::numeric_limits<int>::max() - 4096;
