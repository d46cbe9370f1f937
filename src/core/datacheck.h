#pragma once

#include "database.h"

#include <QString>
#include <vector>

// One way in which a database breaks what the program keeps true of data.json.
struct DataProblem {
    QString code;    // a fixed identifier for scripts, such as "duplicate-tag"
    QString where;   // the place, such as mark_all[3] or file["a.jpg"][0]; "" for the whole
    QString chinese; // what is wrong, for the user
    QString english;
};

// Every problem found, in the order of the file's members; the database is
// only read. Problems of one member do not hide those of another.
//
// Reported: a content that is not an object; a missing member among mark_all,
// file_all, mark and file, or one of another type; an element of another type;
// an empty, spaced or repeated tag name in mark_all; a name repeated in
// file_all or in a list of mark; members of mark that are not exactly those of
// mark_all in their order; a file's tag that is not defined or is repeated.
std::vector<DataProblem> checkDatabase(const Database& database);
