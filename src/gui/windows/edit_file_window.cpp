#include "edit_file_window.h"

#include "buttons.h"
#include "filterbox.h"
#include "failurenotice.h"
#include "filedrops.h"
#include "filemanager.h"
#include "flatset.h"
#include "interaction.h"
#include "itemviews.h"
#include "pathsort.h"
#include "storeerror.h"
#include "tablefill.h"
#include "tagrules.h"
#include "storecall.h"
#include "storedviews.h"
#include "tagstore.h"
#include "undocommands.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QtConcurrent>
#include <QMap>
#include <QSet>
#include <QModelIndex>
#include <QTableWidgetItem>

namespace {

// What a cell of the chosen tags holds beside its text, which with several
// files may be "旅行（3/5）": the tag itself, and which files carry it.
constexpr int kTagRole = Qt::UserRole;
constexpr int kCarriersRole = Qt::UserRole + 1;

// A tooltip lists at most this many names; a selection of a whole folder
// would not fit on the screen.
constexpr int kNamesShown = 30;

QString namesText(const QStringList& names) {
    QStringList shown = names.mid(0, kNamesShown);
    if (names.size() > kNamesShown)
        shown.append(QStringLiteral("……共 %1 个").arg(names.size()));
    return shown.join(QLatin1Char('\n'));
}

QString tagAt(const QModelIndex& index) {
    const QVariant tag = index.data(kTagRole);
    return tag.isValid() ? tag.toString() : index.data().toString();
}

} // namespace

edit_file_window::edit_file_window() : edit_file_window(readTags(nullptr)) {}

edit_file_window::edit_file_window(const TagsWithFiles& tags) : QDialog(nullptr) {
    setupUi(this);
    // The editor opens to typing: the filter narrows the tags, Return adds
    // the one highlighted, or defines the name typed when none matches.
    // The filter stands beside the list's title, not above the list: at 200%
    // on a small screen the editor has no row to spare.
    filter_ = new FilterBox(groupBox, QStringLiteral("tagFilter"));
    {
        int row, column, rows, columns;
        gridLayout->getItemPosition(gridLayout->indexOf(label_2), &row, &column, &rows, &columns);
        gridLayout->removeWidget(label_2);
        auto* heading = new QHBoxLayout;
        heading->addWidget(label_2);
        heading->addWidget(filter_, 1);
        gridLayout->addLayout(heading, row, column, rows, columns);
    }
    connect(filter_, &QLineEdit::textChanged, this, &edit_file_window::narrowTags);
    connect(filter_, &QLineEdit::returnPressed, this, &edit_file_window::addFromFilter);
    filter_->installEventFilter(this);
    filter_->setFocus();
    // "打开文件" beside "打开文件位置": the file itself, for one file.
    openFileButton = new QPushButton(QStringLiteral("打开文件"), groupBox_2);
    openFileButton->setObjectName(QStringLiteral("openFileButton"));
    {
        int row, column, rows, columns;
        gridLayout_2->getItemPosition(gridLayout_2->indexOf(pushButton), &row, &column, &rows,
                                      &columns);
        gridLayout_2->removeWidget(pushButton);
        auto* opening = new QHBoxLayout;
        opening->addWidget(pushButton);
        opening->addWidget(openFileButton);
        gridLayout_2->addLayout(opening, row, column, rows, columns);
    }
    connect(openFileButton, &QPushButton::clicked, this, &edit_file_window::openFile);
    // Under the name: where else a file of that name was seen, which the
    // tags reach too (the data file keys files by name alone).
    sameNameNote = new QLabel(groupBox_2);
    sameNameNote->setObjectName(QStringLiteral("sameNameNote"));
    sameNameNote->setWordWrap(true);
    sameNameNote->setAlignment(Qt::AlignCenter);
    sameNameNote->hide();
    gridLayout_2->addWidget(sameNameNote, gridLayout_2->rowCount(), 0, 1, 3);
    connect(&sameNames_, &QFutureWatcherBase::finished, this, &edit_file_window::showSameNames);
    UndoCommands::instance().attachTo(this);
    followDataFileChanges();
    // The file name is shown as it is: a '<' in it is no markup.
    label->setTextFormat(Qt::PlainText);
    label_4 = std::make_unique<QLabel>();
    label_5 = std::make_unique<QLabel>();
    showTags(tags.tags);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tableWidget, &QTableWidget::doubleClicked, this,
            &edit_file_window::tab1_double_clicked);
    tableWidget_2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tableWidget_2, &QTableWidget::doubleClicked, this,
            &edit_file_window::tab2_double_clicked);
    setUpItemView(tableWidget, [this](const QModelIndex& index) { tab1_double_clicked(index); });
    setUpItemView(
        tableWidget_2, [this](const QModelIndex& index) { tab2_double_clicked(index); },
        [](const QModelIndex& index) { return index.data(kCarriersRole).toString(); });
    returnPressesFocusedButton(this);
    connectClicks(this,
                  {{pushButton, &edit_file_window::open}, {pushButton_2, &edit_file_window::save}});
    connect(pushButton_3, &QPushButton::clicked, this, &QWidget::close);
    // Files dropped on the editor join the ones it edits.
    takeDroppedFiles(this, [this](const QStringList& paths) {
        const SortedPaths sorted = sortPaths(paths);
        tellRefusedPaths(this, sorted.refused);
        if (!sorted.files.isEmpty())
            addFiles(sorted.files);
    });
}

edit_file_window::~edit_file_window() = default;

TagsWithFiles edit_file_window::readTags(QWidget* parent, const QStringList& fileNames) {
    try {
        return TagStore::ofProgram().tagsWithFiles(fileNames);
    } catch (const StoreError& error) {
        // A database without mark_all: the folder window reports the failed
        // construction.
        if (error.kind() != StoreError::Kind::BadShape)
            interaction().notice(parent, QStringLiteral("未查询到数据！请先自定义标签！"));
        throw;
    }
}

void edit_file_window::show_mark() {
    showTags(readTags(this).tags);
}

void edit_file_window::show_chosen() {
    try {
        show_chosen(TagStore::ofProgram().tagsWithFiles({label->text()}));
    } catch (const std::exception& error) {
        // Nothing is chosen then; the first change reads and reports again.
        noticeFailure(this, QStringLiteral("出错啦！"), error);
    }
}

void edit_file_window::show_chosen(const TagsWithFiles& tags) {
    setFiles({{label->text(), label_4->text()}}, tags);
}

// In one walk, with sets beside: a whole folder of files arrives at once.
EditedFiles EditedFiles::of(const QList<EditedFile>& files) {
    EditedFiles distinct;
    FlatSet<EditedFile> seenFiles(files.size());
    FlatSet<QString> seenNames(files.size());
    distinct.files.reserve(files.size());
    distinct.names.reserve(files.size());
    for (const EditedFile& file : files) {
        if (!seenFiles.insert(file))
            continue;
        distinct.files.append(file);
        if (seenNames.insert(file.name))
            distinct.names.append(file.name);
    }
    return distinct;
}

QStringList edit_file_window::namesOf(const QList<EditedFile>& files) {
    return EditedFiles::of(files).names;
}

void edit_file_window::setFiles(const QList<EditedFile>& files, const TagsWithFiles& tags) {
    setFiles(EditedFiles::of(files), tags);
}

void edit_file_window::setFiles(const EditedFiles& files, const TagsWithFiles& tags) {
    const QList<EditedFile>& distinct = files.files;
    const QStringList& names = files.names;
    if (names.isEmpty())
        return;
    showTags(tags.tags);
    label->setText(names.size() == 1 ? names.front()
                                     : QStringLiteral("%1 个文件").arg(names.size()));
    label->setToolTip(names.size() == 1 ? QString() : namesText(names));
    label_4->setText(distinct.front().folder);
    files_ = distinct;
    names_ = names;
    lookUpSameNames();
    openFileButton->setEnabled(distinct.size() == 1);
    openFileButton->setToolTip(distinct.size() == 1 ? QString()
                                                    : QStringLiteral("一次只能打开一个文件"));
    if (tags.fileFailure) {
        setStored({});
        noticeFailure(this, QStringLiteral("出错啦！"), *tags.fileFailure);
        return;
    }
    QList<QStringList> stored;
    for (const auto& fileTags : tags.fileTags)
        stored.append(fileTags.value_or(QStringList()));
    setStored(stored);
    if (!chosen_.isEmpty())
        label_5->setText(QLatin1Char(',') + label_5->text());
}

void edit_file_window::setFiles(const QList<EditedFile>& files) {
    reportingFailures(this, QStringLiteral("出错啦！"), [&] {
        setFiles(files, TagStore::ofProgram().tagsWithFiles(namesOf(files)));
    });
}

void edit_file_window::addFiles(const QList<EditedFile>& files) {
    setFiles(files_ + files);
}

// The right table: each tag that one of the files carries, in the order the
// files hold them; with several files, one that only some carry says how many.
void edit_file_window::setStored(const QList<QStringList>& stored) {
    stored_ = stored;
    while (stored_.size() < names_.size())
        stored_.append(QStringList());
    // One file's list is shown as it stands, a tag stored twice included.
    // With several, each tag once, and the files that carry it, found in one
    // walk over the lists.
    const int fileCount = names_.size();
    QList<QStringList> carriers;
    if (stored_.size() == 1) {
        chosen_ = stored_.front();
        for (int i = 0; i < chosen_.size(); ++i)
            carriers.append(names_);
    } else {
        chosen_.clear();
        QHash<QString, int> placeOf;
        for (int file = 0; file < fileCount; ++file)
            for (const QString& tag : stored_[file]) {
                auto place = placeOf.find(tag);
                if (place == placeOf.end()) {
                    place = placeOf.insert(tag, chosen_.size());
                    chosen_.append(tag);
                    carriers.append(QStringList());
                }
                QStringList& carrying = carriers[place.value()];
                // A tag stored twice in one list counts once for its file.
                if (carrying.isEmpty() || carrying.back() != names_[file])
                    carrying.append(names_[file]);
            }
    }
    label_5->setText(chosen_.join(QLatin1Char(',')));

    QStringList texts;
    for (int row = 0; row < chosen_.size(); ++row) {
        const int carrying = carriers[row].size();
        texts.append(carrying == fileCount ? chosen_[row]
                                           : QStringLiteral("%1（%2/%3）")
                                                 .arg(chosen_[row])
                                                 .arg(carrying)
                                                 .arg(fileCount));
    }
    fillColumn(tableWidget_2, texts);
    if (fileCount < 2)
        return;
    for (int row = 0; row < chosen_.size(); ++row)
        if (QTableWidgetItem* item = tableWidget_2->item(row, 0)) {
            item->setData(kTagRole, chosen_[row]);
            item->setData(kCarriersRole,
                          QStringLiteral("带有此标签的文件：\n") + namesText(carriers[row]));
        }
}

void edit_file_window::tab1_double_clicked(const QModelIndex& index) {
    const QString tag = tagAt(index);
    // An empty name is never chosen: the selection drops empty names.
    const bool everyFileHasIt =
        std::all_of(stored_.begin(), stored_.end(),
                    [&](const QStringList& tags) { return tags.contains(tag); });
    if (tag.isEmpty() || everyFileHasIt) {
        interaction().notice(this, QStringLiteral("已经选择过该标签啦！"));
        return;
    }
    QList<QStringList> chosen = stored_;
    for (QStringList& tags : chosen)
        if (!tags.contains(tag))
            tags.append(tag);
    const QString selection = label_5->text();
    if (writeChange(tag, TagChange::Add) && stored_ == chosen)
        label_5->setText(selection + QLatin1Char(',') + tag);
}

void edit_file_window::tab2_double_clicked(const QModelIndex& index) {
    writeChange(tagAt(index), TagChange::Remove);
}

// The change is made on the lists as stored now, which another window or
// program may have changed since the editor opened; the tables then show
// them as stored, whether the change was made, refused or failed.
bool edit_file_window::writeChange(const QString& tag, TagChange change) {
    if (names_.isEmpty())
        return false;
    FilesTagEdit edit;
    try {
        // The names as they are now: the files edited may grow meanwhile.
        changeOffTheWindow(this, [&edit, change, tag, names = names_] {
            edit = TagStore::ofProgram().editTagOfFiles(change, tag, names);
        });
    } catch (const std::exception& error) {
        noticeFailure(this, QStringLiteral("出错啦！"), error);
        forgetUnsaved(tag);
        unsaved_.append({tag, change});
        showStored();
        return false;
    }
    forgetUnsaved(tag);
    if (edit.change)
        changes_.push_back(edit.change);
    if (edit.tags != tags_)
        showTags(edit.tags);
    setStored(edit.stored);
    if (!edit.refused.empty()) {
        interaction().notice(
            this, QStringLiteral("标签“%1”不存在！它可能已在别处被删除，未写入。").arg(tag));
        return false;
    }
    recordPlaces();
    return true;
}

// After a change that failed, or a restore: the tables show what is stored
// now. When even that cannot be read, they keep what was last stored (a
// failed change left it as it was; its notice said why).
void edit_file_window::showStored() {
    try {
        const TagsWithFiles tags = TagStore::ofProgram().tagsWithFiles(names_);
        if (tags.fileFailure)
            return;
        if (tags.tags != tags_)
            showTags(tags.tags);
        QList<QStringList> stored;
        for (const auto& fileTags : tags.fileTags)
            stored.append(fileTags.value_or(QStringList()));
        setStored(stored);
    } catch (const std::exception&) {
        // The notice of the change said why already.
    }
}

void edit_file_window::forgetUnsaved(const QString& tag) {
    unsaved_.erase(std::remove_if(unsaved_.begin(), unsaved_.end(),
                                  [&](const UnsavedChange& unsaved) { return unsaved.tag == tag; }),
                   unsaved_.end());
}

void edit_file_window::showTags(const QStringList& tags) {
    tags_ = tags;
    fillColumn(tableWidget, tags);
    narrowTags();
}

namespace {

// The first row from `from` on, by `step`, that the filter shows; -1 for none.
int shownRowFrom(const QTableWidget* table, int from, int step) {
    for (int row = from; row >= 0 && row < table->rowCount(); row += step)
        if (!table->isRowHidden(row))
            return row;
    return -1;
}

} // namespace

void edit_file_window::narrowTags() {
    hideRowsNotAdmitted(tableWidget, *filter_);
    // The row Return adds: the current one while it is shown, else the first shown.
    const int current = tableWidget->currentRow();
    if (filter_->isOn() && (current < 0 || tableWidget->isRowHidden(current))) {
        tableWidget->setCurrentIndex(QModelIndex());
        if (const int first = shownRowFrom(tableWidget, 0, 1); first >= 0)
            tableWidget->setCurrentCell(first, 0, QItemSelectionModel::NoUpdate);
    }
}

bool edit_file_window::eventFilter(QObject* watched, QEvent* event) {
    // Up and Down in the filter walk the tags it shows.
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int step = key == Qt::Key_Down ? 1 : -1;
            const int current = tableWidget->currentRow();
            int row = shownRowFrom(tableWidget, current + step, step);
            if (row < 0) // at an end it stays; nothing current yet: the first shown
                row = current >= 0 ? current : shownRowFrom(tableWidget, 0, 1);
            if (row >= 0) {
                tableWidget->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
                tableWidget->scrollTo(tableWidget->model()->index(row, 0));
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void edit_file_window::addFromFilter() {
    const int current = tableWidget->currentRow();
    if (current >= 0 && !tableWidget->isRowHidden(current)) {
        tab1_double_clicked(tableWidget->model()->index(current, 0));
        filter_->clear();
        return;
    }
    if (filter_->isOn())
        defineTag(filter_->text());
}

void edit_file_window::defineTag(const QString& tag) {
    if (names_.isEmpty())
        return;
    DefinedTagEdit defined;
    try {
        changeOffTheWindow(this, [&defined, tag, names = names_] {
            defined = TagStore::ofProgram().defineTagForFiles(tag, names);
        });
    } catch (const std::exception& error) {
        noticeFailure(this, QStringLiteral("无法新建标签“%1”。").arg(tag), error);
        showStored();
        return;
    }
    if (defined.definition != AddTagResult::Added) {
        interaction().notice(this, addTagRefusal(defined.definition));
        return;
    }
    FilesTagEdit& edit = defined.edit;
    if (edit.change)
        changes_.push_back(edit.change);
    showTags(edit.tags);
    setStored(edit.stored);
    filter_->clear();
    recordPlaces();
}

// Once per file and folder: later writes would find it recorded already.
void edit_file_window::recordPlaces() {
    QMap<QString, QList<EditedFile>> byFolder;
    for (const EditedFile& file : files_)
        if (!recorded_.contains(file))
            byFolder[file.folder].append(file);
    const TagStore store = TagStore::ofProgram();
    for (auto folder = byFolder.cbegin(); folder != byFolder.cend(); ++folder) {
        QStringList names;
        for (const EditedFile& file : folder.value())
            names.append(file.name);
        try {
            store.recordPlaces(names, folder.key());
        } catch (const std::exception& error) {
            // Tried again at the next change.
            noticeFailure(this, QStringLiteral("无法记录文件所在的文件夹，标签本身已保存。"), error);
            return;
        }
        for (const EditedFile& file : folder.value())
            recorded_.insert(file);
    }
}

void edit_file_window::save() {
    // The folder window lists its folder again before our notice shows.
    emit Signal(QStringLiteral("1"));
    if (!unsaved_.isEmpty()) {
        // The editor stays open, for the user to try them again or cancel.
        QStringList lines{QStringLiteral("以下更改未能保存：")};
        for (const UnsavedChange& unsaved : unsaved_)
            lines.append((unsaved.change == TagChange::Add ? QStringLiteral("添加标签“%1”")
                                                           : QStringLiteral("移除标签“%1”"))
                             .arg(unsaved.tag));
        interaction().notice(this, lines.join(QLatin1Char('\n')));
        return;
    }
    interaction().notice(this, QStringLiteral("保存完毕！"));
    changes_.clear();
    close();
}

void edit_file_window::reject() {
    if (!changes_.empty()) {
        const std::vector<std::uint64_t> changes = std::move(changes_);
        changes_.clear();
        int undone = 0;
        reportingFailures(this, QStringLiteral("未能撤销这次编辑的更改，它们仍然保存着。"),
                          [&] {
                              changeOffTheWindow(this, [&undone, changes] {
                                  undone = TagStore::ofProgram().undoChanges(changes);
                              });
                          });
        // The folder window lists its folder as stored now.
        if (undone > 0)
            emit Signal(QStringLiteral("1"));
    }
    QDialog::reject();
}

namespace {

QString sameFolderKey(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
#ifdef Q_OS_WIN
    return clean.toLower();
#else
    return clean;
#endif
}

} // namespace

void edit_file_window::lookUpSameNames() {
    sameNameNote->hide();
    // Off the window's thread: the record may be large, and each folder is
    // looked at on the disk.
    sameNames_.setFuture(QtConcurrent::run([store = TagStore::ofProgram(), names = names_] {
        try {
            return store.knownFolders(names);
        } catch (const std::exception&) {
            return QList<QStringList>(); // a help, never a requirement
        }
    }));
    sameNamesFor_ = names_;
}

void edit_file_window::showSameNames() {
    const QList<QStringList> found = sameNames_.result();
    if (sameNamesFor_ != names_ || found.size() != names_.size())
        return; // for files edited before
    QHash<QString, QSet<QString>> ownFolders;
    for (const EditedFile& file : files_)
        ownFolders[file.name].insert(sameFolderKey(file.folder));
    QStringList lines;
    int namesElsewhere = 0;
    int foldersElsewhere = 0;
    for (int i = 0; i < names_.size(); ++i) {
        QStringList others;
        for (const QString& folder : found[i])
            if (!ownFolders.value(names_[i]).contains(sameFolderKey(folder)))
                others << QDir::toNativeSeparators(folder);
        if (others.isEmpty())
            continue;
        ++namesElsewhere;
        foldersElsewhere += others.size();
        for (const QString& folder : others)
            lines << (names_.size() == 1 ? folder : names_[i] + QStringLiteral("：") + folder);
    }
    if (namesElsewhere == 0) {
        sameNameNote->hide();
        return;
    }
    sameNameNote->setText(
        names_.size() == 1
            ? QStringLiteral("同名文件还出现在另外 %1 个文件夹中，标签对它们同样生效")
                  .arg(foldersElsewhere)
            : QStringLiteral("其中 %1 个文件的同名文件还出现在其他文件夹中，标签对它们同样生效")
                  .arg(namesElsewhere));
    sameNameNote->setToolTip(namesText(lines));
    sameNameNote->show();
}

void edit_file_window::openFile() {
    if (files_.size() == 1)
        openFileIn(this, files_.front().folder, files_.front().name);
    else if (files_.isEmpty())
        openFileIn(this, label_4->text(), label->text());
}

void edit_file_window::open() {
    if (files_.isEmpty()) {
        showInFileManager(this, label_4->text(), label->text());
        return;
    }
    // The files' folders, each once, in the order of the files; each opens
    // with its first file selected.
    QStringList folders;
    QStringList firstNames;
    QSet<QString> seen;
    for (const EditedFile& file : files_)
        if (!seen.contains(file.folder)) {
            seen.insert(file.folder);
            folders << file.folder;
            firstNames << file.name;
        }
    showInOneOf(this, folders, firstNames,
                QStringLiteral("这些文件在 %1 个文件夹中，要打开哪一个？").arg(folders.size()));
}
