#pragma once

#include "ui_select.h"

#include <QDialog>
#include <QMainWindow>
#include <memory>

// The main window: three buttons, each opening a fresh dialog that replaces
// the one held before.
class select_window : public QMainWindow, public Ui_MainWindow {
    Q_OBJECT

public:
    select_window();
    ~select_window() override;

    // The one dialog the main window holds; replacing it closes the one before,
    // with whatever that dialog holds in turn.
    std::unique_ptr<QDialog> form;
    // On Windows the menu "资源管理器" with action4 and action5; else none.
    QMenu* explorerMenu = nullptr;
    // The menu "编辑": undo and redo (UndoCommands), then "恢复备份…"
    // (restoreAction).
    QMenu* editMenu = nullptr;
    QAction* restoreAction = nullptr;

signals:
    // Files and folders dropped on the window, to tag as a start with their
    // paths would: their absolute paths.
    void filesDropped(const QStringList& paths);

public slots:
    void add_show();
    void edit_show();
    void search_show();
    // Puts a backup of data.json back, chosen from the list, after a question
    // naming its time; every open window then shows the restored data.
    void restore_backup();
    // Explorer's right-click menu and "Send to", for this user (Windows only).
    void shell_register();
    void shell_unregister();

protected:
    // Closing the main window closes the dialog it holds, which ends the program.
    void closeEvent(QCloseEvent* event) override;

private:
    void hold(std::unique_ptr<QDialog> window);
    void showShellRegistration();
    void changeShellRegistration(bool add);
};
