/*
 * Gives item views and dialogs their handling of Return, Tab and tooltips. An event filter,
 * installed on both a view and its viewport, turns Return into a call of the given action and
 * shows texts too wide for their cells. Separately, a dialog's push buttons are set so that at
 * most one answers Return as the default.
 */
#include "itemviews.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>

namespace {

class ItemViewHelper final : public QObject {
public:
    ItemViewHelper(QAbstractItemView* view, std::function<void(const QModelIndex&)> act)
        : QObject(view), view_(view), act_(std::move(act)) {
        view->installEventFilter(this);
        // Key presses reach the view but tooltip requests reach its viewport, so both are watched;
        // the request's position is then already in the coordinates indexAt expects.
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::KeyPress)
            return keyPressed(static_cast<QKeyEvent*>(event));
        if (watched == view_->viewport() && event->type() == QEvent::ToolTip)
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
        // Swallowed even without an action or a current cell; otherwise the key would go on to the
        // dialog and press its default button.
        return true;
    }

    bool toolTip(QHelpEvent* help) {
        const QModelIndex index = view_->indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect cell = view_->visualRect(index);
        // The room a cell's text has: its width less the style's margins.
        const int margin =
            view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        // With a metric of 2 the margin is 3, so a cell 100 pixels wide has room for 94 and a text
        // of 95 gets a tooltip.
        if (index.isValid() &&
            view_->fontMetrics().horizontalAdvance(text) > cell.width() - 2 * margin)
            QToolTip::showText(help->globalPos(), text, view_->viewport(), cell);
        else
            QToolTip::hideText();
        return true;
    }

    QAbstractItemView* view_;
    std::function<void(const QModelIndex&)> act_;
};

} // namespace

void setUpItemView(QAbstractItemView* view, std::function<void(const QModelIndex&)> act) {
    view->setTabKeyNavigation(false);
    // The view owns the helper as its QObject parent, so it is deleted with the view.
    new ItemViewHelper(view, std::move(act));
}

void keepReturnForDefault(QDialog* dialog, QPushButton* defaultButton) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        // A dialog's push buttons are auto-default unless told otherwise, and a focused one would
        // take Return. With a null defaultButton both flags are cleared on every button.
        button->setAutoDefault(button == defaultButton);
        button->setDefault(button == defaultButton);
    }
}
