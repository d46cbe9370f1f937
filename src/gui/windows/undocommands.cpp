/*
 * Drives the undo and redo actions shared by the windows: a shortcut or menu click ends in move(),
 * which has the store step back or forward and then refreshes the windows and the actions.
 * showState() alone sets the actions' text and enabled state, and it also runs whenever the store
 * reports a change in its history.
 */
#include "undocommands.h"

#include "failurenotice.h"
#include "storedviews.h"
#include "storecall.h"
#include "tagstore.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

UndoCommands& UndoCommands::instance() {
    // Owned by the application, which outlives every window.
    static UndoCommands* const commands = new UndoCommands;
    return *commands;
}

// The parent is qApp, so the first instance() call has to come after the application object is
// made.
UndoCommands::UndoCommands() : QObject(qApp) {
    undo_ = new QAction(this);
    undo_->setObjectName(QStringLiteral("undoAction"));
    undo_->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z));
    redo_ = new QAction(this);
    redo_->setObjectName(QStringLiteral("redoAction"));
    redo_->setShortcuts({QKeySequence(Qt::CTRL + Qt::Key_Y),
                         QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z)});
    // With this context the keys work only in windows that took the actions in, which is why
    // attachTo() adds them to each.
    for (QAction* action : {undo_, redo_})
        action->setShortcutContext(Qt::WindowShortcut);
    connect(undo_, &QAction::triggered, this, [this] { move(true); });
    connect(redo_, &QAction::triggered, this, [this] { move(false); });
    const TagStore store = TagStore::ofProgram();
    store.keepHistory();
    // Changes are made on this thread; one made elsewhere is shown when
    // this thread gets to it.
    store.watchHistory([this] {
        // Runs at once when called on this object's thread and is queued otherwise, so the actions
        // are touched on their own thread only.
        QMetaObject::invokeMethod(this, [this] { showState(); });
    });
    showState();
}

void UndoCommands::attachTo(QWidget* window) {
    window->addAction(undo_);
    window->addAction(redo_);
    // Finds line edits at any depth, but only those that exist now; one made later gets no filter.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        edit->installEventFilter(this);
    showState();
}

bool UndoCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* const edit = qobject_cast<QLineEdit*>(watched);
        auto* const key = static_cast<QKeyEvent*>(event);
        // Joins modifiers and key into one value, as the shortcuts are built: Ctrl held with Z
        // gives Qt::CTRL + Qt::Key_Z, which matches undo_.
        const QKeySequence pressed(int(key->modifiers()) | key->key());
        const bool undo = undo_->shortcuts().contains(pressed);
        const bool redo = redo_->shortcuts().contains(pressed);
        // Not taken by the line edit: the window's action gets the keys.
        if (edit && ((undo && !edit->isUndoAvailable()) || (redo && !edit->isRedoAvailable()))) {
            // Returning true hides the event from the line edit, which would otherwise claim the
            // keys; leaving it ignored lets Qt go on to the shortcut. With typing to undo, this
            // branch is skipped and the line edit undoes its own text.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void UndoCommands::showState() {
    const UndoState state = TagStore::ofProgram().undoState();
    undo_->setText(state.undo.isEmpty() ? QStringLiteral("撤销")
                                        : QStringLiteral("撤销 ") + state.undo);
    redo_->setText(state.redo.isEmpty() ? QStringLiteral("重做")
                                        : QStringLiteral("重做 ") + state.redo);
    undo_->setEnabled(!state.undo.isEmpty());
    redo_->setEnabled(!state.redo.isEmpty());
}

void UndoCommands::move(bool back) {
    // Taken before the change starts; the QPointer turns null if that window is destroyed
    // meanwhile.
    const QPointer<QWidget> over = QApplication::activeWindow();
    reportingFailures(over, back ? QStringLiteral("无法撤销。") : QStringLiteral("无法重做。"),
                      [&] {
                          TagStore store = TagStore::ofProgram();
                          // The store is captured by copy, and `mutable` lets undo() and redo() be
                          // called on that copy.
                          changeOffTheWindow(over, [store, back]() mutable {
                              back ? store.undo() : store.redo();
                          });
                      });
    // A refused or failed one changed nothing, but what another program
    // changed meanwhile is shown all the same.
    showStoredDataEverywhere();
    showState();
}
