#pragma once

// Qt's own texts (the buttons of message boxes, the folder chooser) in
// Simplified Chinese, from Qt's translation of qtbase compiled into the
// program. The system's own texts are written in Chinese already and have no
// translation; they stay exactly as they are.
void installQtChineseTranslation();
