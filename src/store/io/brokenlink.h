#pragma once

#include <QString>

// A data file that is a symbolic link leading nowhere (its target missing,
// a drive not plugged in, or links going round in a loop) is not "missing":
// a change that wrote the empty database there would put a file in the
// link's place and leave the user's data behind it. Throws StoreError
// (BrokenLink), naming the link and its target, when `path` is such a link.
void refuseBrokenLink(const QString& path);

// Whether nothing at all is at `path`, so that a new file may be made
// there; throws as refuseBrokenLink does for a link leading nowhere.
bool nothingAt(const QString& path);
