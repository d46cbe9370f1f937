/*
 * Carries out the program's dialogs, process starts and desktop requests behind one replaceable
 * object. Callers reach it through interaction(), which returns the desktop implementation until
 * setInteraction puts another in its place. The dialogs run modally through exec(), so a call
 * returns only when the user has answered, while timers and other events are still served.
 * Starting a program does not wait for it to end.
 */
#include "interaction.h"

#include "pathchoice.h"
#include "openfile.h"
#include "showitem.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

namespace {

// Texts name files and folders, which may hold '<': they are shown as they
// are, never read as markup.
void showAsText(QMessageBox& box) {
    // The default, Qt::AutoText, would guess from the content whether a text is rich text.
    box.setTextFormat(Qt::PlainText);
}

// A box stands over its window while that is on screen; over one not yet
// shown (start-up's main window) it would stand in the screen's corner, so
// it is centred on the screen instead.
QWidget* shownParent(QWidget* parent) {
    // window() is the top-level widget around `parent`, so a child widget is judged by the window
    // it stands in.
    return parent && parent->window()->isVisible() ? parent : nullptr;
}

class DesktopInteraction final : public Interaction {
public:
    void notice(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Information, QStringLiteral("通知"), text, QMessageBox::Yes,
                        shownParent(parent));
        showAsText(box);
        box.exec();
    }

    void detailedNotice(QWidget* parent, const QString& text, const QString& details) override {
        QMessageBox box(QMessageBox::Information, QStringLiteral("通知"), text, QMessageBox::Yes,
                        shownParent(parent));
        showAsText(box);
        box.setDetailedText(details);
        box.exec();
    }

    bool question(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                        shownParent(parent));
        showAsText(box);
        // Closing the box or pressing Escape counts as No, the button with the reject meaning, so
        // only a clear Yes gives true.
        return box.exec() == QMessageBox::Yes;
    }

    int choose(QWidget* parent, const QString& title, const QString& text,
               const QStringList& buttons) override {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton,
                        shownParent(parent));
        showAsText(box);
        QList<QAbstractButton*> added;
        for (const QString& label : buttons)
            added.append(box.addButton(label, QMessageBox::AcceptRole));
        box.exec();
        // Gives the position of the clicked button in `buttons`, as they were added in that order;
        // -1 when the box reports none of them.
        return added.indexOf(box.clickedButton());
    }

    QString chooseFolder(QWidget* parent, const QString& caption,
                         const QString& startFolder) override {
        return QFileDialog::getExistingDirectory(parent, caption, startFolder);
    }

    int choosePath(QWidget* parent, const QString& title, const QString& text,
                   const QStringList& paths) override {
        PathChoiceDialog dialog(shownParent(parent), title, text, paths);
        dialog.exec();
        return dialog.chosen();
    }

    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text,
                                   std::function<QString(const QString&)> hint) override {
        QInputDialog dialog(shownParent(parent));
        dialog.setWindowTitle(title);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextValue(text);
        // Keeps the label as the first line and puts the hint, if there is one, below it. The
        // dialog is captured by reference, which holds because it is also the connection's context
        // and the connection ends with it.
        const auto showHint = [&dialog, label, hint](const QString& typed) {
            const QString said = hint ? hint(typed) : QString();
            dialog.setLabelText(said.isEmpty() ? label : label + QLatin1Char('\n') + said);
        };
        // Called once by hand: the text was set before the connection was made, so no signal
        // announces it, and the hint must fit the initial text too.
        showHint(text);
        QObject::connect(&dialog, &QInputDialog::textValueChanged, &dialog, showHint);
        // A cancelled dialog gives nullopt, while an accepted empty field gives an empty string,
        // so callers can tell the two apart.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

    bool startDetached(const QString& program, const QStringList& arguments, QString* whyNot,
                       const QString& windowsCommandLine) override {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
#ifdef Q_OS_WIN
        // QProcess puts native arguments after the ordinary ones on the command line. These are
        // cleared first, or the path would stand there twice. setNativeArguments exists only on
        // Windows, hence the #ifdef.
        if (!windowsCommandLine.isEmpty()) {
            process.setArguments({});
            process.setNativeArguments(windowsCommandLine);
        }
#else
        Q_UNUSED(windowsCommandLine);
#endif
        // The started program lives on when `process` is destroyed at the end of this function.
        // `whyNot` is written only on failure and must not be null.
        if (process.startDetached())
            return true;
        *whyNot = process.errorString();
        return false;
    }
    bool showItem(const QString& filePath) override { return showItemInFileManager(filePath); }
    bool openFile(const QString& filePath, QString* whyNot) override {
        return openWithDesktop(filePath, whyNot);
    }
};

// `current` points at this object from the start, so interaction() never returns a null reference.
DesktopInteraction desktop;
Interaction* current = &desktop;

} // namespace

Interaction& interaction() {
    return *current;
}

void setInteraction(Interaction* replacement) {
    // Null brings the desktop implementation back. The replacement is not owned here: it must stay
    // alive until another call takes it out.
    current = replacement ? replacement : &desktop;
}
