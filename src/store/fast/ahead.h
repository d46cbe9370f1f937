#pragma once

#include <QString>

// Prepares for the next change of data.json at `path`, in the background of
// a process that keeps what it can between calls: lays its text out (see
// scanCanonical) and works out what the folder save would add to it (see
// workOutSaveAhead), both kept for the very same bytes only. A file too
// large to hold a second time beside a change is left alone.
void prepareChangesAhead(const QString& path);
