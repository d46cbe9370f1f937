#pragma once

class QWidget;

// Shows a top-level window at its own size where the screen's available area
// allows; otherwise at that area's size (its layout then fits its widgets in),
// and always wholly on the screen, title bar included.
void showOnScreen(QWidget* window);
