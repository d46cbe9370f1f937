#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// The choice of one path from a list: the paths one per row, as long as the
// window is wide, elided in the middle, where a path is least telling, with
// the whole path as tooltip; "打开" opens the current row, and so do Return
// and a double-click on a row; "取消", Escape and the title bar's close
// button cancel. The first path is current when it opens.
class PathChoiceDialog : public QDialog {
    Q_OBJECT

public:
    PathChoiceDialog(QWidget* parent, const QString& title, const QString& text,
                     const QStringList& paths);

    // The row opened; -1 unless the dialog was accepted with a current row.
    int chosen() const;

    QListWidget* list() const { return list_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QListWidget* list_;
    QPushButton* open_;
    QPushButton* cancel_;
};
