#pragma once

#include <string_view>

// The order in which Explorer and the file managers show names: case
// folded (ASCII), and a run of digits compared as the number it is, so
// that "file2" comes before "file10". Names equal so (file01, file1, FILE1)
// fall back on their bytes, so that the order is total.
bool naturallyBefore(std::string_view a, std::string_view b);
