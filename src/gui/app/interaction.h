#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// Everything that blocks on the user or leaves the program: the notice box, the
// question box, a choice among buttons, the folder chooser, and starting
// another program. Windows go through interaction(); tests install a recorder
// with setInteraction() and see every text without a modal window.
class Interaction {
public:
    virtual ~Interaction() = default;

    // Information box titled "通知" with the single button Yes.
    virtual void notice(QWidget* parent, const QString& text) = 0;
    // The same with `details` behind the box's "显示详细信息…" button, in a
    // text that scrolls: for a list too long for the screen.
    virtual void detailedNotice(QWidget* parent, const QString& text, const QString& details) {
        notice(parent, text + QLatin1Char('\n') + details);
    }
    // Question box with the buttons Yes and No; true only for Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    // Warning box with one button per text; the index pressed, or -1 when closed.
    virtual int choose(QWidget* parent, const QString& title, const QString& text,
                       const QStringList& buttons) = 0;
    // Qt's standard folder chooser; the empty text when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& caption,
                                 const QString& startFolder) = 0;
    // A list of paths, each shown whole where it fits and elided in the middle
    // where not, with its whole text as tooltip, and the buttons "打开" and
    // "取消"; the first path is current. The index opened, or -1 when
    // cancelled (also by Escape and the title bar's close button).
    virtual int choosePath(QWidget* parent, const QString& title, const QString& text,
                           const QStringList& paths) = 0;
    // A one-line text box with OK and Cancel, holding `text` to begin with;
    // nothing when cancelled. `hint`, when given, tells under the box what
    // the text typed so far would do (empty: nothing to tell).
    virtual std::optional<QString> askText(QWidget* parent, const QString& title,
                                           const QString& label, const QString& text,
                                           std::function<QString(const QString&)> hint = {}) = 0;
    // Starts a program detached, never through a shell; false when it could
    // not be started, with the system's reason in `whyNot`. On Windows a
    // `windowsCommandLine` that is not empty stands for the arguments, as
    // written (see FileManagerCommand).
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               QString* whyNot, const QString& windowsCommandLine) = 0;
    // Asks the desktop's file manager to show the file selected in its folder,
    // not awaited; false when none takes such requests (never on Windows,
    // where Explorer is started instead).
    virtual bool showItem(const QString& filePath) = 0;
    // Opens the file with the program the desktop gives its kind, never
    // through a shell, not awaited; false with the system's reason when
    // nothing could be started.
    virtual bool openFile(const QString& filePath, QString* whyNot) = 0;
};

Interaction& interaction();
// Replaces the seam; nullptr puts the real message boxes back. Not owned.
void setInteraction(Interaction* replacement);
