#pragma once

#include <QString>

// Opens the file with the program the desktop gives its kind (Windows:
// ShellExecute, "open"; elsewhere the desktop's opener, xdg-open, on the
// file's file: URL, so that a name beginning with '-' is no option), with
// the path as one argument and never through a shell; not awaited. False,
// with the system's reason in `whyNot`, when nothing could be started.
bool openWithDesktop(const QString& filePath, QString* whyNot);
