#include "edit_window.h"

#include "apppaths.h"
#include "buttons.h"
#include "edit_file_window.h"
#include "elidedlabel.h"
#include "failurenotice.h"
#include "interaction.h"
#include "itemviews.h"
#include "remembered.h"
#include "tablefill.h"
#include "tagstore.h"
#include "undocommands.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QModelIndex>
#include <QPushButton>
#include <QTableWidget>
#include <QtConcurrent>
#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QStringList& headerLabels() {
    static const QStringList labels{QStringLiteral("已标记文件"), QStringLiteral("未标记文件")};
    return labels;
}

} // namespace

edit_window::edit_window() : QDialog(nullptr) {
    setupUi(this);
    UndoCommands::instance().attachTo(this);
    // The folder path is shown as it is: a '<' in it is no markup.
    label_2->setTextFormat(Qt::PlainText);
    shownFolder_ = new ElidedLabel(label_2);
    connectClicks(this, {{pushButton, &edit_window::get_path},
                         {pushButton_2, &edit_window::edit_mark},
                         {pushButton_3, &edit_window::message}});
    connect(pushButton_4, &QPushButton::clicked, this, &QDialog::close);
    connect(tableWidget, &QTableWidget::clicked, this, &edit_window::click);
    connect(tableWidget, &QTableWidget::doubleClicked, this, &edit_window::edit_entry);
    tableWidget->setHorizontalHeaderLabels(headerLabels());
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several entries, in either column, are chosen with Ctrl and Shift.
    tableWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectItems);
    setUpItemView(tableWidget, [this](const QModelIndex& index) { click(index); });
    returnPressesFocusedButton(this);
    tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    label_8 = std::make_unique<QLabel>();
    connect(&recording_, &QFutureWatcherBase::finished, this, &edit_window::tellRecordingFailure);
}

// Out of line, where the editor's type is complete.
edit_window::~edit_window() = default;

void edit_window::waitForRecording() {
    // The task lets go of the names it was given as it ends.
    recording_.waitForFinished();
    tellRecordingFailure();
}

void edit_window::tellRecordingFailure() {
    if (recordingTold_ || !recording_.isFinished())
        return;
    recordingTold_ = true;
    if (const QString failure = recording_.result(); !failure.isEmpty())
        interaction().notice(
            this, QStringLiteral("无法记录这些文件所在的文件夹，标签本身不受影响。\n%1").arg(failure));
}

void edit_window::get_path() {
    // The chooser starts in the folder shown; a cancelled choice keeps it,
    // with its listing and the highlighted entry.
    // The first choice of a window starts where the last one of any was.
    QString start = folder_;
    if (start.isEmpty())
        start = remembered::lastFolder();
    if (start.isEmpty())
        start = appPaths().curpath;
    const QString chosen = interaction().chooseFolder(this, QStringLiteral("选取文件夹"), start);
    if (chosen.isEmpty())
        return;
    folder_ = chosen;
    remembered::setLastFolder(chosen);
    shownFolder_->setText(QDir::toNativeSeparators(folder_));
    set_tab();
}

void edit_window::set_tab() {
    // The listing before has recorded where its files are, and holds nothing
    // more, before this one starts.
    waitForRecording();
    // The entry highlighted stays highlighted when its folder is listed again
    // (after the editor's OK it moves to the tagged column); in another
    // folder nothing is chosen.
    const QTableWidgetItem* current = tableWidget->currentItem();
    const QString highlighted = folder_ == listed_ && current ? current->text() : QString();
    listed_ = folder_;
    label_8->clear();
    tableWidget->setCurrentIndex(QModelIndex());
    tableWidget->clear();
    tableWidget->setHorizontalHeaderLabels(headerLabels());

    // A listing that fails stops silently; the table keeps what was done.
    // QDir("") would mean the working folder, so an empty path lists nothing.
    const QString path = folder_;
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir() || !folder.isReadable())
        return;
    const TagStore store = TagStore::ofProgram();
    FolderSplit split;
    try {
        split = store.listFolder(path,
                                 [this](int entryCount) { tableWidget->setRowCount(entryCount); });
    } catch (const std::exception&) {
        return;
    }
    putColumn(tableWidget, split.entries, split.tagged, 0);
    putColumn(tableWidget, split.entries, split.untagged, 1);
    if (!highlighted.isEmpty())
        if (const QList<QTableWidgetItem*> found =
                tableWidget->findItems(highlighted, Qt::MatchExactly);
            !found.isEmpty()) {
            tableWidget->setCurrentItem(found.front());
            label_8->setText(highlighted);
        }
    // Where these tagged files are, for the search window to lead back to.
    // The views point into the listed names, which `entries` keeps.
    recordingTold_ = false;
    recording_.setFuture(QtConcurrent::run(
        [store, tagged = split.views(split.tagged), entries = split.entries, path]() mutable {
            try {
                store.recordPlaces(std::move(tagged), path);
            } catch (const std::exception& error) {
                return QString::fromUtf8(error.what());
            }
            return QString();
        }));
}

void edit_window::click(const QModelIndex& index) {
    const QTableWidgetItem* item = tableWidget->item(index.row(), index.column());
    if (!item)
        return;
    label_8->setText(item->text());
}

void edit_window::sign(const QString& text) {
    if (text == QLatin1String("1"))
        set_tab();
}

void edit_window::message() {
    if (!reportingFailures(this, QStringLiteral("保存失败，数据未更改。"),
                           [] { TagStore::ofProgram().updateDerivedLists(); })) {
        // The listing shows what is stored now, whoever changed it meanwhile.
        set_tab();
        return;
    }
    interaction().notice(this, QStringLiteral("数据已保存！"));
    close();
}

QList<EditedFile> edit_window::chosenEntries() const {
    // The entries the user sees highlighted, by mouse or by keys: the chosen
    // ones, or else the current one; the tagged column first, top down.
    QList<QTableWidgetItem*> items = tableWidget->selectedItems();
    if (items.isEmpty() && tableWidget->currentItem())
        items.append(tableWidget->currentItem());
    std::sort(items.begin(), items.end(), [](const QTableWidgetItem* a, const QTableWidgetItem* b) {
        return std::make_pair(a->column(), a->row()) < std::make_pair(b->column(), b->row());
    });
    QList<EditedFile> entries;
    for (const QTableWidgetItem* item : items)
        if (!item->text().isEmpty())
            entries.append({item->text(), folder_});
    return entries;
}

void edit_window::edit_mark() {
    editEntries(chosenEntries());
}

void edit_window::edit_entry(const QModelIndex& index) {
    const QTableWidgetItem* item = tableWidget->item(index.row(), index.column());
    if (item && !item->text().isEmpty())
        editEntries({{item->text(), folder_}});
}

void edit_window::editEntries(const QList<EditedFile>& entries) {
    const QString failed = QStringLiteral("出错了！如果没自定义标签请先自定义标签！");
    // Built first, so that a database that can't be read is reported even when
    // no entry is chosen; the editor held before stays when this fails.
    // data.json is read once for both of the editor's tables.
    std::unique_ptr<edit_file_window> editor;
    TagsWithFiles tags;
    const EditedFiles distinct = EditedFiles::of(entries);
    try {
        tags = edit_file_window::readTags(this, distinct.names);
        editor = std::make_unique<edit_file_window>(tags);
    } catch (const std::exception&) {
        interaction().notice(this, failed);
        return;
    }
    form = std::move(editor);

    if (entries.isEmpty()) {
        interaction().notice(this, QStringLiteral("请选择要编辑的文件哟！"));
        return;
    }
    try {
        form->setFiles(distinct, tags);
        connect(form.get(), &edit_file_window::Signal, this, &edit_window::sign);
        remembered::showWhereItWas(form.get());
    } catch (const std::exception&) {
        interaction().notice(this, failed);
    }
}
