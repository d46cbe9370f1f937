#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// How the system file manager is started on a folder: one program and its
// arguments, never a shell command line, so the path is always one argument.
struct FileManagerCommand {
    QString program; // empty: nothing to start
    QStringList arguments;
    // On Windows, when not empty, the command line after the program as it
    // is to stand, in place of `arguments` joined by Qt: Explorer reads its
    // own command line and splits it at every comma outside quotation marks.
    QString windowsCommandLine;
};

enum class Desktop { Windows, Other };

#ifdef Q_OS_WIN
inline constexpr Desktop kThisDesktop = Desktop::Windows;
#else
inline constexpr Desktop kThisDesktop = Desktop::Other;
#endif

// Windows: explorer.exe with the folder in backslash form (no argument for an
// empty path). Elsewhere: the desktop's opener on the folder's file: URL, so a
// path that begins with '-' cannot read as an option; nothing for an empty path.
FileManagerCommand fileManagerCommand(const QString& folder, Desktop desktop = kThisDesktop);

// Windows: explorer.exe with "/select," and then the file's path in backslash
// form, Explorer's way to open a folder with one entry selected; on its
// command line the path stands in quotation marks, so that a comma in it
// stays (a Windows path holds no quotation mark). Elsewhere nothing: the
// desktop is asked over D-Bus instead.
FileManagerCommand selectingCommand(const QString& filePath, Desktop desktop = kThisDesktop);

// Starts the file manager on the folder through the interaction seam; the
// outcome is not awaited. When it cannot be started, a notice over `parent`
// names the folder and the reason.
void openInFileManager(QWidget* parent, const QString& folder);

// Opens the folder with its entry `name` selected when the entry is there,
// and the folder alone otherwise (or when the desktop cannot select entries).
void showInFileManager(QWidget* parent, const QString& folder, const QString& name);

// Opens `name` in `folder` with the program the desktop gives its kind. A
// file that is not there, or that nothing opens, is told over `parent`,
// naming it and the reason.
void openFileIn(QWidget* parent, const QString& folder, const QString& name);

// The same for a name seen in several folders, newest first: the user
// chooses one first in the list of paths, which `question` heads.
void openFileInOneOf(QWidget* parent, const QStringList& folders, const QString& name,
                     const QString& question);

// The same for several folders, each with the name of its entry to select:
// the user chooses one first in the list of paths, which `question` heads
// (nothing is opened when the choice is cancelled); a single folder is
// opened at once.
void showInOneOf(QWidget* parent, const QStringList& folders, const QStringList& names,
                 const QString& question);
