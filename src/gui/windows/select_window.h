#pragma once

#include "ui_select.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <memory>

class add_window;
class edit_window;
class search_window;

// The main window: three buttons, each opening its dialog. It holds one
// dialog of each kind, side by side: the tag window opened while tagging in
// the folder window leaves that window and its editor as they are. A button
// whose dialog is open brings it to the front, showing the data as stored;
// one closed is opened afresh.
class select_window : public QMainWindow, public Ui_MainWindow {
    Q_OBJECT

public:
    select_window();
    ~select_window() override;

    // The dialogs it holds, each with whatever it holds in turn; `form` is
    // the one opened or brought to the front last.
    std::unique_ptr<add_window> tagWindow;
    std::unique_ptr<edit_window> folderWindow;
    std::unique_ptr<search_window> searchWindow;
    QPointer<QDialog> form;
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
    // Brings `held` to the front when it is open, else opens `made()` there.
    template <class Dialog, class Make>
    void open(std::unique_ptr<Dialog>& held, Make made);
    void showShellRegistration();
    void changeShellRegistration(bool add);
};
