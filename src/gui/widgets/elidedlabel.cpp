#include "elidedlabel.h"

#include <QEvent>
#include <QLabel>

ElidedLabel::ElidedLabel(QLabel* label) : QObject(label), label_(label), text_(label->text()) {
    QSizePolicy policy = label_->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    label_->setSizePolicy(policy);
    label_->installEventFilter(this);
    fit();
}

void ElidedLabel::setText(const QString& text) {
    text_ = text;
    label_->setToolTip(text);
    fit();
}

bool ElidedLabel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        fit();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ElidedLabel::fit() {
    // A label not on the screen has no width of its own yet: it holds the
    // whole text until it is shown.
    if (!label_->isVisible()) {
        label_->setText(text_);
        return;
    }
    const int width = label_->contentsRect().width() - 2 * label_->margin();
    label_->setText(label_->fontMetrics().elidedText(text_, Qt::ElideMiddle, width));
}
