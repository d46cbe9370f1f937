#pragma once

#include <functional>
#include <optional>

class QWidget;

// The start-up check of data.json, with the user's say when the file is
// unusable. Returns the exit code when the program must end, nothing when it
// may go on.
std::optional<int> checkDataFileAtStartup(QWidget* parent);
// The same check on a thread of the pool, so that the main window is painted
// first; what the user is asked, and `then` with the check's answer, follow
// on the application's thread as soon as it ends.
void checkDataFileInTheBackground(QWidget* parent,
                                  const std::function<void(std::optional<int> exitCode)>& then);
