#include "add_window.h"

#include "failurenotice.h"
#include "interaction.h"
#include "itemviews.h"
#include "storeerror.h"
#include "tablefill.h"
#include "tagstore.h"

#include <QKeySequence>
#include <QMenu>
#include <algorithm>

add_window::add_window() : QDialog(nullptr) {
    setupUi(this);
    // The list is filled before anything else exists or is connected.
    search();
    label_5 = std::make_unique<QLabel>();
    connect(pushButton, &QPushButton::clicked, this, &add_window::save);
    connect(pushButton_2, &QPushButton::clicked, this, &add_window::delete_mark);
    connect(pushButton_4, &QPushButton::clicked, this, &add_window::message);
    connect(pushButton_3, &QPushButton::clicked, this, &QWidget::close);
    // "enter" is the keypad's Enter key; Return reaches pushButton as the
    // dialog's default button instead.
    pushButton->setShortcut(QKeySequence(QStringLiteral("enter")));
    lineEdit->setFocus();
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tableWidget, &QTableWidget::clicked, this, &add_window::click);
    setUpItemView(tableWidget, [this](const QModelIndex& index) { click(index); });
    // Rename lives in the list's context menu, so nothing of the form moves.
    tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableWidget, &QWidget::customContextMenuRequested, this, &add_window::showContextMenu);
    keepReturnForDefault(this, pushButton);
}

add_window::~add_window() = default;

void add_window::search() {
    try {
        QStringList names = TagStore::ofProgram().tagsCreatingFile();
        std::reverse(names.begin(), names.end());
        fillColumn(tableWidget, names);
    } catch (const std::exception& error) {
        // The file stays as it is; the user learns why the list is empty.
        tableWidget->setRowCount(0);
        noticeFailure(this, QStringLiteral("无法读取标签列表。"), error);
    }
}

void add_window::save() {
    const QString name = lineEdit->text();
    AddTagResult result;
    // The read comes first, whatever the text.
    if (!reportingFailures(this, QStringLiteral("无法保存标签。"),
                           [&] { result = TagStore::ofProgram().addTags({name}).front(); }))
        return;
    switch (result) {
    case AddTagResult::Added:
        search();
        lineEdit->clear();
        break;
    case AddTagResult::Exists:
        interaction().notice(this, QStringLiteral("标签已存在！"));
        lineEdit->clear();
        break;
    case AddTagResult::HasSpace:
        interaction().notice(this, QStringLiteral("标签不能含有空格！"));
        lineEdit->clear();
        break;
    case AddTagResult::Empty:
        interaction().notice(this, QStringLiteral("请输入标签！"));
        break;
    }
}

void add_window::delete_mark() {
    // The question comes before any test, even with nothing clicked.
    if (!interaction().question(
            this, QStringLiteral("警告！"),
            QStringLiteral("确定要删除吗？如果删除，已使用此标签的所有文件将会失去此标签！")))
        return;
    const QString name = label_5->text();
    bool deleted = false;
    try {
        // Nothing clicked, or deleted already, is refused: nothing to do.
        deleted = TagStore::ofProgram().deleteTags({name}).empty();
    } catch (const StoreError& error) {
        // A file that cannot be read leaves nothing to delete; a change that
        // cannot be saved is told.
        const StoreError::Kind kind = error.kind();
        if (kind == StoreError::Kind::WriteFailed || kind == StoreError::Kind::Busy ||
            kind == StoreError::Kind::UnwritableNumber || kind == StoreError::Kind::TooDeep ||
            kind == StoreError::Kind::NotDurable)
            noticeFailure(this, QStringLiteral("无法删除标签。"), error);
        return;
    } catch (const std::exception& error) {
        noticeFailure(this, QStringLiteral("无法删除标签。"), error);
        return;
    }
    if (deleted)
        search();
}

void add_window::message() {
    interaction().notice(this, QStringLiteral("保存完成！"));
    close();
}

void add_window::showContextMenu(const QPoint& position) {
    const QModelIndex index = tableWidget->indexAt(position);
    if (!index.isValid())
        return;
    click(index); // the menu acts on the tag under the pointer
    QMenu menu(this);
    const QAction* rename = menu.addAction(QStringLiteral("重命名"));
    if (menu.exec(tableWidget->viewport()->mapToGlobal(position)) == rename)
        rename_mark();
}

void add_window::rename_mark() {
    const QString oldName = label_5->text();
    if (oldName.isEmpty())
        return;
    const std::optional<QString> newName = interaction().askText(
        this, QStringLiteral("重命名"), QStringLiteral("新的标签名："), oldName);
    if (!newName)
        return;
    RenameTagResult result = RenameTagResult::Unchanged;
    if (!reportingFailures(this, QStringLiteral("无法重命名标签。"),
                           [&] { result = TagStore::ofProgram().renameTag(oldName, *newName); }))
        return;
    switch (result) {
    case RenameTagResult::Renamed:
    case RenameTagResult::Merged:
        label_5->setText(*newName);
        search();
        break;
    case RenameTagResult::Unchanged:
        break;
    case RenameTagResult::Unknown: // deleted meanwhile, by another window or program
        interaction().notice(this, QStringLiteral("标签不存在！"));
        search();
        break;
    case RenameTagResult::Empty:
        interaction().notice(this, QStringLiteral("请输入标签！"));
        break;
    case RenameTagResult::HasSpace:
        interaction().notice(this, QStringLiteral("标签不能含有空格！"));
        break;
    }
}

void add_window::click(const QModelIndex& index) {
    const QTableWidgetItem* item = tableWidget->item(index.row(), index.column());
    label_5->setText(item ? item->text() : QString());
}
