#pragma once

#include <QString>

class QWidget;

// What the program remembers between its starts, in quorvel.ini beside
// data.json (QSettings in INI form): the skin, each window's place and
// size, the folder window's last folder. A help, never a requirement: a
// quorvel.ini that is missing, broken or cannot be written is passed over
// without a word. Each choice is written when it is made, so that a program
// that is ended loses none.
namespace remembered {

QString settingsPath();

// The skin chosen last, as its action's object name ("action1" the default
// sheet, "action2" dark, "action3" dark gray); empty when none was.
QString skin();
void setSkin(const QString& action);

// The folder chosen last in the folder window; empty when none was, or when
// it is gone.
QString lastFolder();
void setLastFolder(const QString& folder);

// Shows `window` where it was last, when that place still fits one of the
// screens; otherwise as showOnScreen shows it; never exactly over another
// window of its kind, but a step down and right. From then on its place and
// size are kept as the user changes them. Windows are told apart by their
// class.
void showWhereItWas(QWidget* window);

} // namespace remembered
