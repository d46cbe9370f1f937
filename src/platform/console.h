#pragma once

#include <cstdio>
#include <string>

// Writes UTF-8 text to standard output or standard error and flushes it;
// false when it did not all arrive. A Windows console is given the text as
// UTF-16, so Chinese names show whatever its code page; a pipe or a file
// gets the UTF-8 bytes unchanged, as everywhere else.
bool writeUtf8(std::FILE* stream, const std::string& text);
