#pragma once

#include <optional>

class QWidget;

// The start-up check of data.json, with the user's say when the file is
// unusable. Returns the exit code when the program must end, nothing when it
// may go on.
std::optional<int> checkDataFileAtStartup(QWidget* parent);
