/*
 * Reads the contents of lists and tables from their model and sends mouse clicks and keyboard
 * focus to them. Both click functions get their point from reach(), which shows the window,
 * scrolls to the cell and gives up if the cell cannot be hit; the events then go to the viewport,
 * where item views take their mouse input.
 */
#include "views.h"

#include <QAbstractItemView>
#include <QtTest>
#include <optional>

const QString kNoItem = QStringLiteral("<no item>");

QStringList texts(const QAbstractItemView* view, int column, Gaps gaps) {
    const QAbstractItemModel* model = view->model();
    QStringList shown;
    // Rows are counted under the view's root index, so a view that shows one branch of a tree
    // reads that branch alone.
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QVariant text = model->index(row, column, view->rootIndex()).data();
        if (text.isValid())
            shown << text.toString();
        else if (gaps == Gaps::Shown)
            shown << kNoItem;
    }
    return shown;
}

QModelIndex cellWithText(const QAbstractItemView* view, const QString& text) {
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            if (index.data().isValid() && index.data().toString() == text)
                return index;
        }
    return {};
}

namespace {

// Where the pointer goes for `index`, in the view's viewport; nothing when the
// cell cannot be reached.
std::optional<QPoint> reach(QAbstractItemView* view, const QModelIndex& index) {
    // An index from another model, such as the source behind a proxy, does not belong to a cell of
    // this view.
    if (!index.isValid() || index.model() != view->model())
        return {};
    QWidget* window = view->window();
    if (!window->isVisible())
        window->show();
    if (!QTest::qWaitForWindowExposed(window) || !view->isVisible())
        return {};
    view->scrollTo(index);
    const QPoint centre = view->visualRect(index).center();
    // Scrolling may not suffice, as when the cell is far larger than the viewport.
    if (!view->viewport()->rect().contains(centre))
        return {};
    return centre;
}

} // namespace

bool focusView(QAbstractItemView* view) {
    QWidget* window = view->window();
    window->show();
    window->activateWindow();
    // A widget has the focus only in an active window, hence the wait before setFocus.
    if (!QTest::qWaitForWindowActive(window) || !view->isVisible())
        return false;
    view->setFocus(Qt::TabFocusReason);
    return view->hasFocus();
}

bool clickCell(QAbstractItemView* view, const QModelIndex& index) {
    const std::optional<QPoint> at = reach(view, index);
    if (!at)
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, *at);
    return true;
}

bool doubleClickCell(QAbstractItemView* view, const QModelIndex& index) {
    const std::optional<QPoint> at = reach(view, index);
    if (!at)
        return false;
    // Press and release, then the second press (which Qt delivers as the
    // double-click) and its release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, *at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, *at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, *at);
    return true;
}
