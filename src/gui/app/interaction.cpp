#include "interaction.h"

#include "showitem.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

namespace {

// Texts name files and folders, which may hold '<': they are shown as they
// are, never read as markup.
void showAsText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
}

class DesktopInteraction final : public Interaction {
public:
    void notice(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Information, QStringLiteral("通知"), text, QMessageBox::Yes,
                        parent);
        showAsText(box);
        box.exec();
    }

    bool question(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                        parent);
        showAsText(box);
        return box.exec() == QMessageBox::Yes;
    }

    int choose(QWidget* parent, const QString& title, const QString& text,
               const QStringList& buttons) override {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
        showAsText(box);
        QList<QAbstractButton*> added;
        for (const QString& label : buttons)
            added.append(box.addButton(label, QMessageBox::AcceptRole));
        box.exec();
        return added.indexOf(box.clickedButton());
    }

    QString chooseFolder(QWidget* parent, const QString& caption,
                         const QString& startFolder) override {
        return QFileDialog::getExistingDirectory(parent, caption, startFolder);
    }

    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text) override {
        bool accepted = false;
        const QString answer =
            QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &accepted);
        if (!accepted)
            return std::nullopt;
        return answer;
    }

    void startDetached(const QString& program, const QStringList& arguments) override {
        QProcess::startDetached(program, arguments);
    }
    bool showItem(const QString& filePath) override { return showItemInFileManager(filePath); }
};

DesktopInteraction desktop;
Interaction* current = &desktop;

} // namespace

Interaction& interaction() {
    return *current;
}

void setInteraction(Interaction* replacement) {
    current = replacement ? replacement : &desktop;
}
