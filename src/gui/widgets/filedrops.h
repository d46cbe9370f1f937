#pragma once

#include <QStringList>
#include <functional>

class QWidget;

// Makes `window` take files and folders dropped on it from the desktop's
// file manager, anywhere on it: `dropped` gets their absolute paths, in the
// order dragged. What holds no local file is not taken.
void takeDroppedFiles(QWidget* window, std::function<void(const QStringList& paths)> dropped);
