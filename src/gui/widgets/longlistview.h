#pragma once

#include <QListView>

// A list view for a list of any length. Its rows are laid out a batch at a
// time between events, so that a million of them never freeze the window
// that shows them; a key that moves in the list first lays out the rest, so
// that End and Page Down reach rows not laid out yet.
class LongListView : public QListView {
public:
    explicit LongListView(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void layOutTheRest();
};
