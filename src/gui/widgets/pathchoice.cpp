/*
 * Asks for one path: the constructor fills the list and ties Return, double-click and the buttons
 * to accept() or reject(), and chosen() then turns the dialog's result and the list's current row
 * into an index into the given paths.
 */
#include "pathchoice.h"

#include "itemviews.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

PathChoiceDialog::PathChoiceDialog(QWidget* parent, const QString& title, const QString& text,
                                   const QStringList& paths)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    // A file name may hold '<': it is no markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("paths"));
    list_->addItems(paths);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    fitRowsToWidth(list_, Qt::ElideMiddle);
    // Giving the path as extra tooltip text shows it even where the path fits its row.
    setUpItemView(
        list_, [this](const QModelIndex&) { accept(); },
        [](const QModelIndex& index) { return index.data().toString(); });
    // The function given above answers only Return and Enter, so the double-click needs its own
    // connection.
    connect(list_, &QListWidget::doubleClicked, this, &QDialog::accept);
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(this);
    open_ = buttons->addButton(QStringLiteral("打开"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    returnPressesFocusedButton(this, open_);

    if (!paths.isEmpty())
        list_->setCurrentRow(0);
    list_->setFocus();
    // Wide enough for a usual path; the screen fit shrinks it where needed.
    resize(640, 320);
}

int PathChoiceDialog::chosen() const {
    // The current row outlives a cancel, so the result is checked first: with the second path
    // current, accepting gives 1 and cancelling -1.
    return result() == QDialog::Accepted ? list_->currentRow() : -1;
}
