/*
 * Runs the main window: three buttons that each open or bring forward one dialog, and menus for
 * undo, redo, restoring a backup and, where available, the Explorer entries. The button slots pass
 * through open(), which chooses between the dialog already held and a fresh one and leaves `form`
 * pointing at the result. restore_backup() goes step by step from list to choice to question to
 * change, and returns early at whichever step fails or is declined. The Explorer slots share
 * changeShellRegistration(), which reads the state back after each attempt.
 */
#include "select_window.h"

#include "add_window.h"
#include "buttons.h"
#include "edit_window.h"
#include "failurenotice.h"
#include "filedrops.h"
#include "interaction.h"
#include "itemviews.h"
#include "remembered.h"
#include "search_window.h"
#include "shellintegration.h"
#include "storecall.h"
#include "storedviews.h"
#include "tagstore.h"
#include "undocommands.h"

#include <QCloseEvent>


select_window::select_window() : QMainWindow(nullptr) {
    // Comes first: the buttons, the menu bar and the actions used below exist only once it has
    // run, and attachTo() looks for line edits among the children present when it is called.
    setupUi(this);
    UndoCommands::instance().attachTo(this);
    followDataFileChanges();
    connectClicks(this, {{pushButton_3, &select_window::add_show},
                         {pushButton_2, &select_window::edit_show},
                         {pushButton, &select_window::search_show}});
    takeDroppedFiles(this, [this](const QStringList& paths) { emit filesDropped(paths); });
    returnPressesFocusedButton(this);
    editMenu = menubar->addMenu(QStringLiteral("编辑"));
    editMenu->setObjectName(QStringLiteral("editMenu"));
    // These are the same action objects that the other attached windows use, so their text and
    // enabled state follow UndoCommands without any code here.
    editMenu->addAction(UndoCommands::instance().undoAction());
    editMenu->addAction(UndoCommands::instance().redoAction());
    editMenu->addSeparator();
    restoreAction = editMenu->addAction(QStringLiteral("恢复备份…"));
    restoreAction->setObjectName(QStringLiteral("restoreAction"));
    connect(restoreAction, &QAction::triggered, this, &select_window::restore_backup);
    // A menu of its own, only where Explorer has such menus; elsewhere the
    // two items stay out.
    if (shellIntegrationAvailable()) {
        explorerMenu = menubar->addMenu(QStringLiteral("资源管理器"));
        explorerMenu->setObjectName(QStringLiteral("explorerMenu"));
        explorerMenu->addAction(action4);
        explorerMenu->addAction(action5);
        connect(action4, &QAction::triggered, this, &select_window::shell_register);
        connect(action5, &QAction::triggered, this, &select_window::shell_unregister);
        // The installer or another copy may have changed them meanwhile.
        connect(explorerMenu, &QMenu::aboutToShow, this, &select_window::showShellRegistration);
        showShellRegistration();
    }
}

select_window::~select_window() = default;

void select_window::closeEvent(QCloseEvent* event) {
    // A change being written ends first: the program never ends in one.
    if (changeUnderWay()) {
        // Ignoring the event keeps the window open. Nothing repeats the close later, so the user
        // closes it again once the change has ended.
        event->ignore();
        return;
    }
    // The dialogs go with the main window, and with them the program: none
    // is left on screen without the window that leads back to the others.
    tagWindow.reset();
    folderWindow.reset();
    searchWindow.reset();
    QMainWindow::closeEvent(event);
}

// A dialog that is visible or busy is kept; an empty or merely hidden `held` gets a new one.
template <class Dialog, class Make>
void select_window::open(std::unique_ptr<Dialog>& held, Make made) {
    // One that waits for its change is never replaced: it comes forward.
    if (held && (held->isVisible() || changeUnderWayIn(held.get()))) {
        // Refreshes all visible windows, not just this dialog.
        showStoredDataEverywhere();
        held->raise();
        held->activateWindow();
        form = held.get();
        return;
    }
    // Made before the one closed goes: a window that cannot be made keeps it.
    std::unique_ptr<Dialog> fresh = made();
    // The assignment destroys the earlier dialog. If `form` pointed at it, the QPointer turns null
    // by itself until the next line sets it.
    held = std::move(fresh);
    form = held.get();
    remembered::showWhereItWas(held.get());
}

void select_window::add_show() {
    // The tag window reports a list it cannot read itself, and opens regardless.
    open(tagWindow, [] { return std::make_unique<add_window>(); });
}

void select_window::edit_show() {
    open(folderWindow, [] { return std::make_unique<edit_window>(); });
}

void select_window::search_show() {
    // If the constructor throws, open() has not assigned anything yet, so `searchWindow` and
    // `form` keep what they held.
    try {
        open(searchWindow, [] { return std::make_unique<search_window>(); });
    } catch (const std::exception&) {
        interaction().notice(this, QStringLiteral("请先自定义标签！"));
    }
}

void select_window::restore_backup() {
    std::vector<BackupEntry> backups;
    if (!reportingFailures(this, QStringLiteral("无法读取备份。"),
                           [&] { backups = TagStore::ofProgram().backups(); }))
        return;
    if (backups.empty()) {
        interaction().notice(this, QStringLiteral("还没有备份：删除或合并标签之前，"
                                                  "数据文件会自动备份到它旁边的 backups 文件夹。"));
        return;
    }
    // A negative count stands for one that is not known: -1 is shown as "?", while 0 stays "0".
    const auto count = [](int n) { return n < 0 ? QStringLiteral("?") : QString::number(n); };
    QStringList shown;
    // The first arg() fills %1 to %3 in one pass; the second fills the lowest marker left, %4. One
    // row is added per backup in the same order, so a row's index is also its index in `backups`.
    for (const BackupEntry& backup : backups)
        shown << QStringLiteral("%1　%2 个标签，%3 个文件，%4 字节")
                     .arg(backup.time, count(backup.tags), count(backup.files))
                     .arg(backup.size);
    const int chosen = interaction().choosePath(
        this, QStringLiteral("恢复备份"), QStringLiteral("要恢复哪一个备份？（最新的在前）"),
        shown);
    // Tested before the cast below, which would turn -1 into a huge index.
    if (chosen < 0)
        return;
    const BackupEntry& backup = backups[std::size_t(chosen)];
    if (!interaction().question(this, QStringLiteral("恢复备份"),
                                QStringLiteral("用 %1 的备份替换现在的标签数据吗？现在的数据会先备份。")
                                    .arg(backup.time)))
        return;
    if (!reportingFailures(this, QStringLiteral("无法恢复备份。"),
                           [&] {
                               // The work takes its own copy of the name instead of a reference
                               // into `backups`.
                               changeOffTheWindow(this, [name = backup.name] {
                                   TagStore::ofProgram().restoreBackup(name);
                               });
                           }))
        return;
    // Done before the notice, so the windows already show the restored tags while it is read.
    showStoredDataEverywhere();
    interaction().notice(this, QStringLiteral("已恢复 %1 的备份。").arg(backup.time));
}

// setChecked() does not emit triggered(), so setting the mark here never starts a registration.
void select_window::showShellRegistration() {
    action4->setChecked(isShellIntegrationRegistered());
}

void select_window::shell_register() {
    changeShellRegistration(true);
}

void select_window::shell_unregister() {
    changeShellRegistration(false);
}

void select_window::changeShellRegistration(bool add) {
    const ShellFailure failure = add ? registerShellIntegration() : unregisterShellIntegration();
    // Asked again after a failure too: the mark follows what is really registered, not what `add`
    // wanted.
    showShellRegistration();
    if (failure)
        interaction().notice(this,
                             (add ? QStringLiteral("未能添加到资源管理器右键菜单和“发送到”。\n")
                                  : QStringLiteral("未能从资源管理器右键菜单和“发送到”移除。\n")) +
                                 failure.message());
    else if (add)
        interaction().notice(this, QStringLiteral("已添加：在资源管理器中右键单击文件或文件夹，"
                                                  "选择“%1”（Windows 11 在“显示更多选项”中），"
                                                  "或用“发送到”→“Quorvel”。")
                                       .arg(shellVerbText()));
    else
        interaction().notice(this, QStringLiteral("已从资源管理器右键菜单和“发送到”移除。"));
}
