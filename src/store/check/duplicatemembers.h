#pragma once

#include "datacheck.h"

#include <QByteArray>
#include <vector>

// Every member name that stands twice in one object of the JSON text, at the
// place of its second (third, ...) occurrence. Reading keeps only the last
// value, at the first one's place, so the next write drops the others: the
// data check reports them from the text itself. Text that is not JSON gives
// what was found before the fault.
std::vector<DataProblem> findDuplicateMembers(const QByteArray& text);
