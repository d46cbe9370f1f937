/*
 * Lays out rows in batches of 20000 and, before a key moves the cursor, finishes whatever is left
 * in one pass.
 */
#include "longlistview.h"

namespace {
// About a millisecond of layout between two events.
constexpr int kRowsLaidOutAtOnce = 20000;
} // namespace

LongListView::LongListView(QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(kRowsLaidOutAtOnce);
}

QModelIndex LongListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    layOutTheRest();
    return QListView::moveCursor(action, modifiers);
}

void LongListView::layOutTheRest() {
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows == 0 || rectForIndex(model()->index(rows - 1, modelColumn(), rootIndex())).isValid())
        return;
    // In batched mode doItemsLayout() would stop after one batch; the mode is put back for later
    // layouts.
    setLayoutMode(QListView::SinglePass);
    doItemsLayout();
    setLayoutMode(QListView::Batched);
}
