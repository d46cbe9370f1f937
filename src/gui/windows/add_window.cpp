#include "add_window.h"

#include "buttons.h"
#include "filecounts.h"
#include "filterbox.h"
#include "failurenotice.h"
#include "interaction.h"
#include "itemviews.h"
#include "storeerror.h"
#include "tablefill.h"
#include "tagrules.h"
#include "storecall.h"
#include "storedviews.h"
#include "tagstore.h"
#include "undocommands.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QtConcurrent>
#include <algorithm>

add_window::add_window() : QDialog(nullptr) {
    setupUi(this);
    filter_ = new FilterBox(tableWidget, QStringLiteral("tagFilter"));
    connect(filter_, &QLineEdit::textChanged, this,
            [this] { hideRowsNotAdmitted(tableWidget, *filter_); });
    showFileCounts(tableWidget);
    connect(&counts_, &QFutureWatcherBase::finished, this,
            [this] { setFileCounts(tableWidget, counts_.result()); });
    UndoCommands::instance().attachTo(this);
    followDataFileChanges();
    // The list is filled before anything else exists or is connected.
    search();
    label_5 = std::make_unique<QLabel>();
    connectClicks(this, {{pushButton, &add_window::save},
                         {pushButton_2, &add_window::delete_mark},
                         {pushButton_4, &add_window::message}});
    connect(pushButton_3, &QPushButton::clicked, this, &QWidget::close);
    // Return (or the keypad's Enter) adds what the line holds only there; on
    // a button it presses that button.
    connect(lineEdit, &QLineEdit::returnPressed, this, &add_window::save);
    lineEdit->setFocus();
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tableWidget, &QTableWidget::clicked, this, &add_window::click);
    setUpItemView(tableWidget, [this](const QModelIndex& index) { click(index); });
    // Rename lives in the list's context menu, so nothing of the form moves.
    tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableWidget, &QWidget::customContextMenuRequested, this, &add_window::showContextMenu);
    // The Delete key on the list does what "删除" does.
    tableWidget->installEventFilter(this);
    returnPressesFocusedButton(this);
}

add_window::~add_window() = default;

bool add_window::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tableWidget && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        delete_mark();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString add_window::highlightedTag() const {
    const QTableWidgetItem* item = tableWidget->currentItem();
    return item ? item->text() : QString();
}

void add_window::highlight(const QString& name) {
    const QList<QTableWidgetItem*> found = name.isEmpty()
                                               ? QList<QTableWidgetItem*>()
                                               : tableWidget->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) {
        tableWidget->setCurrentIndex(QModelIndex());
        return;
    }
    tableWidget->setCurrentItem(found.front());
}

void add_window::search() {
    try {
        showStored(true);
    } catch (const std::exception& error) {
        // The file stays as it is; the user learns why the list is empty.
        tableWidget->setRowCount(0);
        noticeFailure(this, QStringLiteral("无法读取标签列表。"), error);
    }
}

void add_window::showStored(bool creatingFile) {
    // The highlight stays on its tag, wherever the refreshed list puts it.
    const QString highlighted = highlightedTag();
    const TagStore store = TagStore::ofProgram();
    QStringList names = creatingFile ? store.tagsCreatingFile() : store.tags();
    std::reverse(names.begin(), names.end());
    fillColumn(tableWidget, names);
    hideRowsNotAdmitted(tableWidget, *filter_);
    highlight(highlighted);
    // How many files carry each tag, counted off the window's thread.
    counts_.setFuture(QtConcurrent::run([store] {
        try {
            return store.filesPerTag();
        } catch (const std::exception&) {
            return QHash<QString, int>(); // the list stands without them
        }
    }));
}

void add_window::followStored() {
    showStoredAfterFailure();
}

void add_window::showStoredAfterFailure() {
    try {
        // A file gone meanwhile is not made again by a change that failed.
        showStored(false);
    } catch (const std::exception&) {
        // The failure's notice said why; the list stays as it was.
    }
}

void add_window::save() {
    addTyped();
}

bool add_window::addTyped() {
    const QString name = lineEdit->text();
    AddTagResult result;
    // The read comes first, whatever the text.
    if (!reportingFailures(this, QStringLiteral("无法保存标签。"),
                           [&] {
                               changeOffTheWindow(this, [&result, name] {
                                   result = TagStore::ofProgram().addTags({name}).front();
                               });
                           })) {
        showStoredAfterFailure();
        return false;
    }
    switch (result) {
    case AddTagResult::Added:
        search();
        // Set, not cleared: the name is used up, and Ctrl+Z then undoes the
        // tag added rather than bring the name back.
        lineEdit->setText(QString());
        return true;
    case AddTagResult::Exists:
    case AddTagResult::HasSpace:
        interaction().notice(this, addTagRefusal(result));
        lineEdit->clear();
        break;
    case AddTagResult::Empty:
        interaction().notice(this, addTagRefusal(result));
        break;
    }
    return false;
}

void add_window::delete_mark() {
    // The tag the user sees highlighted, named in the question: never one
    // clicked long ago that the list has since moved.
    const QString name = highlightedTag();
    if (name.isEmpty()) {
        interaction().notice(this, QStringLiteral("请先选中要删除的标签！"));
        return;
    }
    if (!interaction().question(
            this, QStringLiteral("警告！"),
            QStringLiteral("确定删除标签“%1”吗？如果删除，已使用此标签的所有文件将会失去此标签！")
                .arg(name)))
        return;
    bool deleted = false;
    try {
        changeOffTheWindow(this, [&deleted, name] {
            deleted = TagStore::ofProgram().deleteTags({name}).empty();
        });
    } catch (const StoreError& error) {
        // A file that cannot be read leaves nothing to delete; a change that
        // cannot be saved is told.
        const StoreError::Kind kind = error.kind();
        if (kind == StoreError::Kind::WriteFailed || kind == StoreError::Kind::Busy ||
            kind == StoreError::Kind::UnwritableNumber || kind == StoreError::Kind::TooDeep ||
            kind == StoreError::Kind::NotDurable)
            noticeFailure(this, QStringLiteral("无法删除标签。"), error);
        showStoredAfterFailure();
        return;
    } catch (const std::exception& error) {
        noticeFailure(this, QStringLiteral("无法删除标签。"), error);
        showStoredAfterFailure();
        return;
    }
    if (!deleted) // by another window or program meanwhile
        interaction().notice(this, QStringLiteral("标签不存在！"));
    // Nothing is highlighted then: a second "删除" deletes no neighbour unasked.
    tableWidget->setCurrentIndex(QModelIndex());
    search();
}

void add_window::message() {
    // A tag typed but not yet added is added first; when it is refused, the
    // window stays open with the refusal's notice.
    if (!lineEdit->text().isEmpty() && !addTyped())
        return;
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
    QStringList existing;
    if (!reportingFailures(this, QStringLiteral("无法重命名标签。"),
                           [&] { existing = TagStore::ofProgram().tags(); }))
        return;
    const auto merges = [&](const QString& name) {
        return name != oldName && existing.contains(name);
    };
    const std::optional<QString> newName = interaction().askText(
        this, QStringLiteral("重命名"), QStringLiteral("新的标签名："), oldName,
        [&](const QString& typed) {
            return merges(typed)
                       ? QStringLiteral("标签“%1”已存在，确定后两个标签将合并。").arg(typed)
                       : QString();
        });
    if (!newName)
        return;
    if (merges(*newName) && !confirmMerge(oldName, *newName))
        return;
    RenameTagResult result = RenameTagResult::Unchanged;
    if (!reportingFailures(this, QStringLiteral("无法重命名标签。"),
                           [&] {
                               changeOffTheWindow(this, [&result, oldName, to = *newName] {
                                   result = TagStore::ofProgram().renameTag(oldName, to);
                               });
                           })) {
        showStoredAfterFailure();
        return;
    }
    switch (result) {
    case RenameTagResult::Renamed:
    case RenameTagResult::Merged:
        label_5->setText(*newName);
        search();
        highlight(*newName); // the highlight follows the tag it stood on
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

bool add_window::confirmMerge(const QString& oldName, const QString& newName) {
    // Every file that has the old tag changes: it loses it, and gains the new
    // one where it lacks it.
    int changed = 0;
    if (!reportingFailures(this, QStringLiteral("无法重命名标签。"), [&] {
            changed = TagStore::ofProgram().filesWithAllTags({oldName}).size();
        }))
        return false;
    return interaction().question(
        this, QStringLiteral("合并标签"),
        QStringLiteral("标签“%2”已存在。把“%1”重命名为“%2”会把两个标签合并为“%2”，"
                       "%3 个文件的标签将会改变。确定合并吗？")
            .arg(oldName, newName)
            .arg(changed));
}

void add_window::click(const QModelIndex& index) {
    const QTableWidgetItem* item = tableWidget->item(index.row(), index.column());
    label_5->setText(item ? item->text() : QString());
}
