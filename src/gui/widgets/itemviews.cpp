#include "itemviews.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QDialog>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

namespace {

class ItemViewHelper final : public QObject {
public:
    ItemViewHelper(QAbstractItemView* view, std::function<void(const QModelIndex&)> act,
                   std::function<QString(const QModelIndex&)> moreToolTip)
        : QObject(view), view_(view), viewport_(view->viewport()), act_(std::move(act)),
          moreToolTip_(std::move(moreToolTip)) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::KeyPress)
            return keyPressed(static_cast<QKeyEvent*>(event));
        // Focus from the mouse is followed by the press that makes its row
        // current: a row made current before it would move the rows under the
        // pointer.
        if (watched == view_ && event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            showCurrentRow();
        // The viewport as it was when the view was made: while the view is
        // destroyed, its children still send events, and it is a view no more.
        if (watched == viewport_ && event->type() == QEvent::ToolTip)
            return toolTip(static_cast<QHelpEvent*>(event));
        return false;
    }

private:
    bool keyPressed(QKeyEvent* key) {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        const QModelIndex current = view_->currentIndex();
        if (act_ && current.isValid())
            act_(current);
        return true;
    }

    // Return acts on the current row, so one must be seen when the keyboard
    // brings the focus: the first row in sight, at its first cell that shows
    // something, becomes current without being chosen, and the view stays
    // where it was scrolled to. Qt does so only once in a view's life and not
    // after its rows were refilled.
    void showCurrentRow() {
        QItemSelectionModel* selection = view_->selectionModel();
        const QAbstractItemModel* model = view_->model();
        if (!selection || !model || view_->currentIndex().isValid())
            return;
        const QModelIndex root = view_->rootIndex();
        if (model->rowCount(root) == 0)
            return;
        const int row = firstRowInSight();
        QModelIndex first = model->index(row, 0, root);
        for (int column = 0; column < model->columnCount(root); ++column)
            if (const QModelIndex cell = model->index(row, column, root); cell.data().isValid()) {
                first = cell;
                break;
            }
        const bool scrolls = view_->hasAutoScroll();
        view_->setAutoScroll(false);
        selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        view_->setAutoScroll(scrolls);
    }

    // The top row of the viewport; a list's spacing may leave its first
    // pixels between rows.
    int firstRowInSight() const {
        const QWidget* viewport = view_->viewport();
        for (int y = 0; y < viewport->height(); ++y)
            for (const int x : {0, viewport->width() / 2})
                if (const QModelIndex index = view_->indexAt(QPoint(x, y)); index.isValid())
                    return index.row();
        return 0;
    }

    bool toolTip(QHelpEvent* help) {
        const QModelIndex index = view_->indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect cell = view_->visualRect(index);
        // The room a cell's text has: its width less the style's margins.
        const int margin =
            view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        QStringList lines;
        if (index.isValid() &&
            view_->fontMetrics().horizontalAdvance(text) > cell.width() - 2 * margin)
            lines << text;
        if (index.isValid() && moreToolTip_)
            if (const QString more = moreToolTip_(index); !more.isEmpty() && !lines.contains(more))
                lines << more;
        if (lines.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), lines.join(QLatin1Char('\n')), view_->viewport(),
                               cell);
        return true;
    }

    QAbstractItemView* view_;
    const QObject* viewport_;
    std::function<void(const QModelIndex&)> act_;
    std::function<QString(const QModelIndex&)> moreToolTip_;
};

// Rows no wider than the list: a list lays each row out as wide as its text,
// which is then cut off by the list's edge; held to the list's width, the
// text is elided, and its tooltip shows it whole.
class FittingDelegate final : public QStyledItemDelegate {
public:
    explicit FittingDelegate(QListView* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return fitToListWidth(QStyledItemDelegate::sizeHint(option, index), list_);
    }

private:
    QListView* list_;
};

} // namespace

QSize fitToListWidth(QSize hint, const QListView* list) {
    const int room = list->viewport()->width() - 2 * list->spacing();
    if (room > 0)
        hint.setWidth(std::min(hint.width(), room));
    return hint;
}

void fitRowsToWidth(QListView* list, Qt::TextElideMode elide) {
    list->setItemDelegate(new FittingDelegate(list));
    list->setTextElideMode(elide);
    list->setWordWrap(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Laid out again as the list's width changes.
    list->setResizeMode(QListView::Adjust);
}

void setUpItemView(QAbstractItemView* view, std::function<void(const QModelIndex&)> act,
                   std::function<QString(const QModelIndex&)> moreToolTip) {
    view->setTabKeyNavigation(false);
    new ItemViewHelper(view, std::move(act), std::move(moreToolTip));
}

namespace {

// Return that reaches the window from a widget that did not take it: only
// the window's own default button, if it has one, gets it. A dialog would
// otherwise press the first of its buttons.
class ReturnKeeper final : public QObject {
public:
    ReturnKeeper(QWidget* window, QPushButton* defaultButton)
        : QObject(window), default_(defaultButton) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A dialog shown makes its first button the default, drawn as the
        // one Return presses; Return presses it only when it has the focus.
        if (event->type() == QEvent::Show && watched == parent())
            QMetaObject::invokeMethod(this, [this] { keepOnlyTheDefault(); }, Qt::QueuedConnection);
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        Q_UNUSED(watched);
        if (default_ && default_->isVisible() && default_->isEnabled())
            default_->click();
        return true;
    }

private:
    void keepOnlyTheDefault() {
        for (QPushButton* button : static_cast<QWidget*>(parent())->findChildren<QPushButton*>())
            if (button != default_ && !button->hasFocus())
                button->setDefault(false);
    }

    QPointer<QPushButton> default_;
};

} // namespace

void returnPressesFocusedButton(QWidget* window, QPushButton* defaultButton) {
    // A focused button that is auto-default presses itself on Return.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        button->setAutoDefault(true);
        button->setDefault(button == defaultButton);
    }
    new ReturnKeeper(window, defaultButton);
}
