#pragma once

#include <QString>

// Asks the desktop's file manager to open the folder of `filePath` with that
// entry selected, without waiting for it. False when no file manager takes
// such requests here; the caller then opens the folder itself.
bool showItemInFileManager(const QString& filePath);
