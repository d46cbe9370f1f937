#pragma once

#include <QObject>

class QAction;
class QWidget;

// Undo and redo in every window: one pair of actions (Ctrl+Z; Ctrl+Y and
// Ctrl+Shift+Z) that each window takes in, named after the change they
// would undo or make again ("撤销 删除标签“旅行”"), and disabled when there
// is none. Either acts on data.json through the store's history, tells a
// refusal or failure over the active window, and has every open window
// show the data as stored then. The first use makes the store keep its
// history.
class UndoCommands : public QObject {
    Q_OBJECT

public:
    static UndoCommands& instance();

    // `window` takes both actions in; its line edits give the keys way
    // while they have no typing of their own to undo or redo.
    void attachTo(QWidget* window);

    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UndoCommands();
    void showState();
    void move(bool back);

    QAction* undo_;
    QAction* redo_;
};
