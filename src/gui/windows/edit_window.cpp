#include "edit_window.h"

#include "apppaths.h"
#include "buttons.h"
#include "edit_file_window.h"
#include "elidedlabel.h"
#include "failurenotice.h"
#include "filterbox.h"
#include "interaction.h"
#include "itemviews.h"
#include "naturalorder.h"
#include "remembered.h"
#include "tablefill.h"
#include "storecall.h"
#include "storedviews.h"
#include "tagstore.h"
#include "undocommands.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QModelIndex>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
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
    followDataFileChanges();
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
    // Return on the highlighted entries opens the editor for them.
    setUpItemView(tableWidget, [this](const QModelIndex&) { edit_mark(); });
    // A filter above each column.
    taggedFilter_ = new FilterBox(frame_2, QStringLiteral("taggedFilter"));
    untaggedFilter_ = new FilterBox(frame_2, QStringLiteral("untaggedFilter"));
    auto* filters = new QHBoxLayout;
    filters->addWidget(taggedFilter_);
    filters->addWidget(untaggedFilter_);
    gridLayout_2->addLayout(filters, 2, 1);
    for (FilterBox* filter : {taggedFilter_, untaggedFilter_})
        connect(filter, &QLineEdit::textChanged, this, [this] { showEntries(choice()); });
    // The path's button, the filters, the table, then the buttons below it.
    setTabOrder(pushButton, taggedFilter_);
    setTabOrder(taggedFilter_, untaggedFilter_);
    setTabOrder(untaggedFilter_, tableWidget);
    setTabOrder(tableWidget, pushButton_2);
    setTabOrder(pushButton_2, pushButton_3);
    setTabOrder(pushButton_3, pushButton_4);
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
    // A folder listed again keeps the user's place: the entries highlighted
    // stay so (after the editor's OK they move to the tagged column), and
    // the view stays where it was scrolled; in another folder nothing is
    // chosen.
    const bool again = folder_ == listed_;
    const Choice kept = again ? choice() : Choice();
    const int scrolled = again ? tableWidget->verticalScrollBar()->value() : 0;
    const int scrolledAcross = again ? tableWidget->horizontalScrollBar()->value() : 0;
    listed_ = folder_;
    label_8->clear();
    split_ = FolderSplit();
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
    // By name, as Explorer and the file managers show a folder.
    sortNaturally(split.tagged, *split.entries);
    sortNaturally(split.untagged, *split.entries);
    split_ = std::move(split);
    showEntries(kept);
    tableWidget->verticalScrollBar()->setValue(scrolled);
    tableWidget->horizontalScrollBar()->setValue(scrolledAcross);
    // Where these tagged files are, for the search window to lead back to.
    // The worker is handed the listing, not views of its names: whatever it
    // is handed is copied once more on its way there.
    recordingTold_ = false;
    recording_.setFuture(
        QtConcurrent::run([store, listed = std::make_shared<const FolderSplit>(split_), path] {
            try {
                store.recordPlaces(listed->views(listed->tagged), path);
            } catch (const std::exception& error) {
                return QString::fromUtf8(error.what());
            }
            return QString();
        }));
}

edit_window::Choice edit_window::choice() const {
    Choice choice;
    if (const QTableWidgetItem* current = tableWidget->currentItem())
        choice.highlighted = current->text();
    for (const QTableWidgetItem* item : tableWidget->selectedItems())
        choice.chosen.insert(item->text());
    return choice;
}

// The listed entries that the filters admit, from the top of each column.
void edit_window::showEntries(const Choice& kept) {
    const NameList& names = *split_.entries;
    // Without a filter, the column itself: no copy of a million places.
    const auto admitted =
        [&](const std::vector<std::uint32_t>& which, const FilterBox* filter,
            std::vector<std::uint32_t>& shown) -> const std::vector<std::uint32_t>& {
        if (!filter->isOn())
            return which;
        for (const std::uint32_t entry : which)
            if (filter->admitsUtf8(names.at(entry)))
                shown.push_back(entry);
        return shown;
    };
    std::vector<std::uint32_t> taggedShown;
    std::vector<std::uint32_t> untaggedShown;
    label_8->clear();
    tableWidget->setCurrentIndex(QModelIndex());
    tableWidget->clearContents();
    tableWidget->setRowCount(int(names.size()));
    putColumn(tableWidget, split_.entries, admitted(split_.tagged, taggedFilter_, taggedShown), 0);
    putColumn(tableWidget, split_.entries,
              admitted(split_.untagged, untaggedFilter_, untaggedShown), 1);
    if (!kept.highlighted.isEmpty() || !kept.chosen.isEmpty())
        keepChoice(kept.highlighted, kept.chosen);
}

void edit_window::keepChoice(const QString& highlighted, const QSet<QString>& chosen) {
    QTableWidgetItem* current = nullptr;
    QItemSelection selection;
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < tableWidget->rowCount(); ++row) {
            QTableWidgetItem* item = tableWidget->item(row, column);
            if (!item)
                break; // a column is filled from the top
            const QString text = item->text();
            if (!current && text == highlighted)
                current = item;
            if (chosen.contains(text)) {
                const QModelIndex index = tableWidget->model()->index(row, column);
                selection.select(index, index);
            }
        }
    if (current) {
        // Made current without moving the view: its place is put back next.
        tableWidget->selectionModel()->setCurrentIndex(
            tableWidget->model()->index(current->row(), current->column()),
            QItemSelectionModel::NoUpdate);
        label_8->setText(highlighted);
    }
    tableWidget->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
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
                           [this] {
                               changeOffTheWindow(
                                   this, [] { TagStore::ofProgram().updateDerivedLists(); });
                           })) {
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
    // An editor whose change waits is not replaced meanwhile.
    if (changeUnderWayIn(form.get())) {
        form->raise();
        return;
    }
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
