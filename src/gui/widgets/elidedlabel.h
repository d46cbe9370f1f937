#pragma once

#include <QObject>
#include <QString>

class QLabel;

// Keeps a label's one line of text within the width its window gives it: a
// text too long is elided in the middle, where a path is least telling, and
// the whole text is the label's tooltip. The label no longer asks for the
// width of its text, so a long text never widens the window.
class ElidedLabel : public QObject {
public:
    // Takes over the label's current text; the label must outlive this object.
    explicit ElidedLabel(QLabel* label);

    void setText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    QLabel* label_;
    QString text_;
};
