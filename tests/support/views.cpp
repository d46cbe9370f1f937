#include "views.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QTableView>
#include <QWheelEvent>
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

QStringList shownTexts(const QAbstractItemView* view, int column) {
    const QAbstractItemModel* model = view->model();
    const auto* list = qobject_cast<const QListView*>(view);
    const auto* table = qobject_cast<const QTableView*>(view);
    QStringList shown;
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        if ((list && list->isRowHidden(row)) || (table && table->isRowHidden(row)))
            continue;
        const QVariant text = model->index(row, column, view->rootIndex()).data();
        if (text.isValid())
            shown << text.toString();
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

bool wheelIntoSight(QAbstractItemView* view, const QModelIndex& index) {
    if (!index.isValid() || index.model() != view->model())
        return false;
    QWidget* viewport = view->viewport();
    // A view that takes the focus from the wheel takes it as from the mouse.
    if ((view->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        view->setFocus(Qt::MouseFocusReason);
    const QPoint pointer = viewport->rect().center();
    // A notch at a time, the way the wheel turns, until the cell's centre is
    // in sight; a view that stops moving has reached its end.
    for (int notch = 0; notch < 100000; ++notch) {
        const QPoint centre = view->visualRect(index).center();
        const QRect sight = viewport->rect();
        QPoint turn;
        if (centre.y() < sight.top())
            turn.setY(120);
        else if (centre.y() > sight.bottom())
            turn.setY(-120);
        else if (centre.x() < sight.left())
            turn.setX(120);
        else if (centre.x() > sight.right())
            turn.setX(-120);
        else
            return true;
        QWheelEvent wheel(pointer, viewport->mapToGlobal(pointer), QPoint(), turn, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        if (view->visualRect(index).center() == centre)
            return false;
    }
    return false;
}

namespace {

// Where the pointer goes for `index`, in the view's viewport; nothing when the
// cell cannot be reached.
std::optional<QPoint> reach(QAbstractItemView* view, const QModelIndex& index) {
    if (!index.isValid() || index.model() != view->model())
        return {};
    QWidget* window = view->window();
    if (!window->isVisible())
        window->show();
    if (!QTest::qWaitForWindowExposed(window) || !view->isVisible())
        return {};
    if (!wheelIntoSight(view, index))
        return {};
    const QPoint centre = view->visualRect(index).center();
    if (!view->viewport()->rect().contains(centre))
        return {};
    return centre;
}

} // namespace

bool activateSettled(QWidget* window) {
    // The answers to the shows and hides before come in first: the system
    // queues each, and one taken after the activation would undo it.
    QTest::qWait(20);
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

bool pressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (!target->window()->isActiveWindow() && !activateSettled(target->window()))
        return false;
    QTest::keyClick(target, key, modifiers);
    return true;
}

bool focusView(QAbstractItemView* view) {
    QWidget* window = view->window();
    window->show();
    if (!activateSettled(window) || !view->isVisible())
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
