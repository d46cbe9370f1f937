#include "itemviews.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QToolTip>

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
            if (const QString more = moreToolTip_(index); !more.isEmpty())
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

} // namespace

void setUpItemView(QAbstractItemView* view, std::function<void(const QModelIndex&)> act,
                   std::function<QString(const QModelIndex&)> moreToolTip) {
    view->setTabKeyNavigation(false);
    new ItemViewHelper(view, std::move(act), std::move(moreToolTip));
}

void keepReturnForDefault(QDialog* dialog, QPushButton* defaultButton) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        button->setAutoDefault(button == defaultButton);
        button->setDefault(button == defaultButton);
    }
}
