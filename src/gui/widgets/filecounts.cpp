/*
 * Stores a number with each row's item and draws it at the row's right end. The setters look the
 * row's text up in a hash and keep the result under a data role; the delegate reads that role as
 * it paints, so the two meet only in the model. Refilling a table with new items drops the
 * numbers, so they are set after the rows.
 */
#include "filecounts.h"

#include "itemviews.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

namespace {

class FileCountDelegate : public QStyledItemDelegate {
public:
    explicit FileCountDelegate(QAbstractItemView* view) : QStyledItemDelegate(view) {
        // The policy is read once, here: fitRowsToWidth has to run first, and this delegate then
        // replaces the one it set.
        if (auto* list = qobject_cast<QListView*>(view);
            list && list->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            fitted_ = list;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        return fitted_ ? fitToListWidth(hint, fitted_) : hint;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant count = index.data(kFileCountRole);
        if (!count.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QString figure = QString::number(count.toInt());
        // A size in pixels (as a style sheet sets it) has no point size.
        QFont font = option.font;
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 0.85);
        else if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, font.pixelSize() * 85 / 100));
        // Six pixels before the figure and six after it: a figure 14 wide takes 26 from the name.
        const int width = QFontMetrics(font).horizontalAdvance(figure) + 12;
        // The name keeps the rest of the row, never under the figure.
        QStyleOptionViewItem named = option;
        named.rect.adjust(0, 0, -width, 0);
        // The row's own background and selection still fill it whole.
        QStyleOptionViewItem whole = option;
        initStyleOption(&whole, index);
        // initStyleOption has just filled in the name; left there, it would be drawn under the
        // figure too.
        whole.text.clear();
        (whole.widget ? whole.widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &whole, painter,
                                           option.widget);
        QStyledItemDelegate::paint(painter, named, index);
        // The view paints other cells with the same painter, so font and pen are put back.
        painter->save();
        painter->setFont(font);
        QColor colour = option.palette.color(option.state & QStyle::State_Selected
                                                 ? QPalette::HighlightedText
                                                 : QPalette::Text);
        colour.setAlphaF(0.6);
        painter->setPen(colour);
        painter->drawText(option.rect.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                          figure);
        painter->restore();
    }

private:
    const QListView* fitted_ = nullptr; // rows as wide as this list
};

} // namespace

void showFileCounts(QAbstractItemView* view) {
    view->setItemDelegate(new FileCountDelegate(view));
}

void setFileCounts(QTableWidget* table, const QHash<QString, int>& counts, int column) {
    // A tag missing from the hash gets a valid 0, which is drawn; a row given no count is painted
    // plainly.
    for (int row = 0; row < table->rowCount(); ++row)
        if (QTableWidgetItem* item = table->item(row, column))
            item->setData(kFileCountRole, counts.value(item->text()));
}

void setFileCounts(QListWidget* list, const QHash<QString, int>& counts) {
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setData(kFileCountRole, counts.value(list->item(row)->text()));
}
