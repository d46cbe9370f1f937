#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class NameList;

// The order in which Explorer and the file managers show names: case
// folded (ASCII), and a run of digits compared as the number it is, so
// that "file2" comes before "file10". Names equal so (file01, file1, FILE1)
// fall back on their bytes, so that the order is total.
bool naturallyBefore(std::string_view a, std::string_view b);

// `entries` (places in `names`) in that order. A listing of a million names
// is sorted in runs on several threads, one for every `perThread` names,
// and the runs merged: one thread alone takes seconds.
constexpr std::size_t kNamesSortedPerThread = std::size_t(1) << 16;
void sortNaturally(std::vector<std::uint32_t>& entries, const NameList& names,
                   std::size_t perThread = kNamesSortedPerThread);
