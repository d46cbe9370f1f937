#pragma once

#include "database.h"
#include "storetypes.h"

#include <QString>
#include <vector>

// Every problem found, in the order of the file's members; the database is
// only read. Problems of one member do not hide those of another.
//
// Reported: a content that is not an object; a missing member among mark_all,
// file_all, mark and file, or one of another type; an element of another type;
// an empty, spaced or repeated tag name in mark_all; a name repeated in
// file_all or in a list of mark; members of mark that are not exactly those of
// mark_all in their order; a file's tag that is not defined or is repeated.
std::vector<DataProblem> checkDatabase(const Database& database);
