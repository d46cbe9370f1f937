/*
 * Fills the left list from TagStore with recorded file names or with tags, and turns a click there
 * into a file's tags or a chosen tag for a search. switchMode is the hub: it clears the choice and
 * results, swaps the widgets, reads the data and ends in narrowList, which applies the filter
 * text. mode_ decides what the table's cells mean, so the handlers ask fileNameAt before they
 * treat a cell as a file. The chosen tags live in the item roles of listWidget_2, from which
 * query() builds the search. Folder places and file counts are read on other threads and arrive
 * through watchers.
 */
#include "search_window.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QtConcurrent>

#include "buttons.h"
#include "failurenotice.h"
#include "filecounts.h"
#include "filterbox.h"
#include "filemanager.h"
#include "interaction.h"
#include "itemviews.h"
#include "longlistview.h"
#include "namelistmodel.h"
#include "tablefill.h"
#include "storedviews.h"
#include "tagstore.h"
#include "undocommands.h"

namespace {

// The label of the result column; the form hides the header, so it is never seen.
QStringList resultHeader() {
    return {QStringLiteral("搜索结果")};
}

// A chosen tag's name, and whether it is excluded; the row shows it so.
constexpr int kChosenTagRole = Qt::UserRole;
constexpr int kExcludedRole = Qt::UserRole + 1;

// Read from the role, not from the row's text, which carries the prefix "不含：" while the tag is
// excluded.
QString chosenTag(const QListWidgetItem* item) {
    return item->data(kChosenTagRole).toString();
}

QStringList chosenTags(const QListWidget* list) {
    QStringList tags;
    tags.reserve(list->count());
    for (int row = 0; row < list->count(); ++row)
        tags.append(chosenTag(list->item(row)));
    return tags;
}

// Needs kChosenTagRole set beforehand, as the text is built anew from it each time. Tag "a"
// becomes "不含：a" when excluded and plain "a" when switched back, so prefixes cannot pile up.
void showExcluded(QListWidgetItem* item, bool excluded) {
    item->setData(kExcludedRole, excluded);
    item->setText(excluded ? QStringLiteral("不含：") + chosenTag(item) : chosenTag(item));
    item->setToolTip(excluded ? QStringLiteral("找到的文件都没有这个标签（单击改为“包含”）")
                              : QStringLiteral("找到的文件带有这个标签（单击改为“不含”）"));
}

} // namespace

search_window::search_window() : QDialog(nullptr) {
    setupUi(this);
    filter_ = new FilterBox(listWidget, QStringLiteral("listFilter"));
    connect(filter_, &QLineEdit::textChanged, this, &search_window::narrowList);
    // The file names stand in a view of their own, under the same filter:
    // a model over the names, not an item for each of a million.
    fileNames_ = new NameListModel(this);
    fileList = new LongListView(listWidget->parentWidget());
    fileList->setObjectName(QStringLiteral("fileList"));
    fileList->setModel(fileNames_);
    fileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both lists stand in the same box layout and switchMode shows one at a time; an equal size
    // policy keeps the space divided the same way when they change places.
    fileList->setSizePolicy(listWidget->sizePolicy());
    // Relies on the form: row 1, column 0 of gridLayout must hold a box layout, since the
    // static_cast does not check it.
    static_cast<QBoxLayout*>(gridLayout->itemAtPosition(1, 0)->layout())->addWidget(fileList);
    setTabOrder(filter_, fileList);
    // Sharing one parent makes the two radio buttons exclude each other, so query() needs to read
    // only anyTag_.
    allTags_ = new QRadioButton(QStringLiteral("全部"), frame);
    allTags_->setObjectName(QStringLiteral("allTags"));
    allTags_->setToolTip(QStringLiteral("找带有全部“包含”标签的文件"));
    anyTag_ = new QRadioButton(QStringLiteral("任一"), frame);
    anyTag_->setObjectName(QStringLiteral("anyTag"));
    anyTag_->setToolTip(QStringLiteral("找至少带有一个“包含”标签的文件"));
    allTags_->setChecked(true);
    auto* joins = new QHBoxLayout;
    joins->addStretch();
    joins->addWidget(allTags_);
    joins->addWidget(anyTag_);
    joins->addStretch();
    gridLayout->addLayout(joins, 2, 2);
    UndoCommands::instance().attachTo(this);
    followDataFileChanges();
    connectClicks(this, {{pushButton, &search_window::search_by_filename},
                         {pushButton_2, &search_window::search_by_markname},
                         {pushButton_3, &search_window::start_search},
                         {pushButton_4, &search_window::clear_search}});
    connect(listWidget, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { list1_clicked(item->text()); });
    connect(fileList, &QListView::clicked, this,
            [this](const QModelIndex& index) { list1_clicked(index.data().toString()); });
    // The first click of a double-click also arrives as itemClicked, so the tag is switched once
    // before it is removed; the switch goes with the item.
    connect(listWidget_2, &QListWidget::itemDoubleClicked, this, &search_window::list2_clicked);
    connect(listWidget_2, &QListWidget::itemClicked, this, &search_window::switchChosen);
    // Delete removes the chosen tag under the keyboard.
    listWidget_2->installEventFilter(this);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUpItemView(listWidget,
                  [this](const QModelIndex& index) { list1_clicked(index.data().toString()); });
    setUpItemView(
        fileList, [this](const QModelIndex& index) { list1_clicked(index.data().toString()); },
        [this](const QModelIndex& index) { return knownFoldersText(fileNameAt(index, false)); });
    setUpItemView(listWidget_2, [this](const QModelIndex& index) {
        switchChosen(listWidget_2->item(index.row()));
    });
    // Return on a result opens where it was seen, as a double-click does.
    setUpItemView(
        tableWidget,
        [this](const QModelIndex& index) {
            // In file-name mode the cells are a file's tags, and a search without results leaves a
            // message line. fileNameAt gives an empty name for both, so Return opens nothing
            // there.
            if (const QString name = fileNameAt(index, true); !name.isEmpty())
                open_location(name);
        },
        [this](const QModelIndex& index) { return knownFoldersText(fileNameAt(index, true)); });
    // Long tags and names are elided in the lists, and shown whole as tooltips.
    fitRowsToWidth(listWidget);
    fitRowsToWidth(fileList);
    fitRowsToWidth(listWidget_2);
    showFileCounts(listWidget);
    // A count can end after the user has gone to file-name mode, hence the look at mode_ on
    // arrival. Giving the watcher a new future drops the one before, so a count begun for an
    // earlier fill does not reach the list.
    connect(&counts_, &QFutureWatcherBase::finished, this, [this] {
        if (mode_ == Mode::TagNames)
            setFileCounts(listWidget, counts_.result());
    });
    // A double-click on a file name opens where it was seen.
    connect(fileList, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const QString name = fileNameAt(index, false); !name.isEmpty())
            open_location(name);
    });
    connect(tableWidget, &QTableWidget::doubleClicked, this, [this](const QModelIndex& index) {
        if (const QString name = fileNameAt(index, true); !name.isEmpty())
            open_location(name);
    });
    returnPressesFocusedButton(this);
    // A file name offers its file and its folder: the context menu, and
    // Ctrl+Return for the file.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(fileList),
                                    static_cast<QAbstractItemView*>(tableWidget)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            showFileMenu(view, at);
        });
        // Qt asks the filter installed last first, so the window sees Ctrl+Return before any
        // filter put on the view earlier.
        view->installEventFilter(this);
    }
    // Every row is one line of text: the list then lays out its rows at once
    // instead of measuring each.
    listWidget->setUniformItemSizes(true);
    // Unlike the button, a failed first fill fails the whole window: the opener reports it.
    switchMode(Mode::FileNames);

    connect(&placesLookUp_, &QFutureWatcherBase::finished, this, [this] {
        knownPlaces_ = placesLookUp_.result();
    });
    // The task captures a store of its own and not the window, so it can outlive it. A failure
    // becomes an empty KnownPlaces rather than a null pointer: knownFoldersText takes null to mean
    // that the look-up is still under way.
    placesLookUp_.setFuture(QtConcurrent::run([store = TagStore::ofProgram()] {
        try {
            return store.knownPlaces();
        } catch (const std::exception&) {
            // Places help; they are never required.
            return std::make_shared<const KnownPlaces>();
        }
    }));
}

// The widgets are switched and emptied before the store is read. If a read throws, the window
// therefore stands in the new mode with an empty left list, and the caller decides how to report
// it.
void search_window::switchMode(Mode mode) {
    const bool tags = mode == Mode::TagNames;
    mode_ = mode;
    clear_search();
    label_3->setText(tags ? QStringLiteral("标签名筛选模式") : QStringLiteral("文件名筛选模式"));
    listWidget->clear();
    fileNames_->clear();
    listWidget->setVisible(tags);
    fileList->setVisible(!tags);
    // The chosen list and the search buttons only serve the tag mode.
    listWidget_2->setVisible(tags);
    allTags_->setVisible(tags);
    anyTag_->setVisible(tags);
    line_2->setVisible(tags);
    label_2->setVisible(tags);
    pushButton_3->setVisible(tags);
    pushButton_4->setVisible(tags);
    label->setText(tags ? QStringLiteral("全部标签") : QStringLiteral("文件列表"));
    if (tags)
        label_2->setText(QStringLiteral("已选择的标签"));
    const TagStore store = TagStore::ofProgram();
    // Reset before the read: if recordedFiles() throws, names_ stays null, and narrowList, which
    // runs again at each change of the filter text, shows an empty list instead of old names.
    names_.reset();
    if (tags) {
        listWidget->addItems(store.tags());
        // The rows are in place before the count starts, and its result comes through the event
        // loop, so it finds the list filled.
        counts_.setFuture(QtConcurrent::run([store] {
            try {
                return store.filesPerTag();
            } catch (const std::exception&) {
                return QHash<QString, int>(); // the list stands without them
            }
        }));
    } else {
        names_ = std::make_shared<const NameList>(store.recordedFiles());
    }
    // The filter text outlives the switch and has to be applied to the new rows. In file-name mode
    // this also sets the count that clear_search blanked.
    narrowList();
}

void search_window::narrowList() {
    if (mode_ == Mode::FileNames) {
        // Shown again from the names: a hundred thousand rows hidden one by
        // one would cost more than the rows themselves.
        if (!names_)
            fileNames_->clear();
        else if (filter_->isOn())
            fileNames_->show(names_, filter_->admitted(*names_));
        else
            fileNames_->showAll(names_);
        // Counts the names shown, not those recorded: if the filter admits 3 of 10, the label
        // reads "共 3 个文件".
        showCount(fileNames_->rowCount());
        return;
    }
    // Tags are hidden row by row and their items kept. label_4 is left alone here, because in tag
    // mode it counts the results of a search, which the filter does not touch.
    for (int row = 0; row < listWidget->count(); ++row)
        listWidget->setRowHidden(row, !filter_->admits(listWidget->item(row)->text()));
}

// Goes through the whole switch with the mode unchanged, so the chosen tags and the results are
// cleared as well; the filter text stays.
void search_window::showStoredData() {
    reportingFailures(this, QStringLiteral("无法读取数据。"), [this] { switchMode(mode_); });
}

// Zero is a count and is shown: a search without results gives "共 0 个文件", while -1 blanks the
// label.
void search_window::showCount(int files) {
    label_4->setText(files < 0 ? QString() : QStringLiteral("共 %1 个文件").arg(files));
}

void search_window::search_by_filename() {
    // "文件名筛选": the names, and the filter that narrows them, ready to type.
    reportingFailures(this, QStringLiteral("无法读取文件列表。"),
                      [this] { switchMode(Mode::FileNames); });
    filter_->setFocus(Qt::OtherFocusReason);
    filter_->selectAll();
}

void search_window::search_by_markname() {
    reportingFailures(this, QStringLiteral("无法读取标签列表。"),
                      [this] { switchMode(Mode::TagNames); });
}

// A tag already chosen is left as it is, even when excluded: clicking "a" on the left again does
// not turn "不含：a" back into an included tag.
void search_window::addChosen(const QString& tag) {
    if (chosenTags(listWidget_2).contains(tag))
        return;
    auto* item = new QListWidgetItem;
    // Must come before showExcluded, which reads the tag from this role to build the row's text.
    item->setData(kChosenTagRole, tag);
    showExcluded(item, false);
    listWidget_2->addItem(item);
}

// The null check covers listWidget_2->item(row), which gives null for a row outside the list.
void search_window::switchChosen(QListWidgetItem* item) {
    if (item)
        showExcluded(item, !item->data(kExcludedRole).toBool());
}

// With "a" and "c" included, "b" excluded and "任一" checked, this gives included {a, c}, excluded
// {b} and any = true.
TagQuery search_window::query() const {
    TagQuery query;
    for (int row = 0; row < listWidget_2->count(); ++row) {
        const QListWidgetItem* item = listWidget_2->item(row);
        (item->data(kExcludedRole).toBool() ? query.excluded : query.included)
            .append(chosenTag(item));
    }
    query.any = anyTag_->isChecked();
    return query;
}

bool search_window::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == fileList || watched == tableWidget) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries a keypad modifier besides Ctrl, so the flag is tested
        // rather than the modifiers compared as a whole.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            auto* view = static_cast<QAbstractItemView*>(watched);
            if (const QString name = fileNameAt(view->currentIndex(), view == tableWidget);
                !name.isEmpty())
                open_file(name);
            // Ctrl+Return is consumed even where no file name stands, so the view does not handle
            // it as a plain Return.
            return true;
        }
    }
    if (watched == listWidget_2 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (QListWidgetItem* item = listWidget_2->currentItem())
            list2_clicked(item);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QAbstractItemView* search_window::leftList() const {
    return mode_ == Mode::FileNames ? static_cast<QAbstractItemView*>(fileList) : listWidget;
}

// The text is chosen before the store is read, so a failed read does not undo the choice. In
// file-name mode the name joins the hidden chosen list too, which switchMode empties before tags
// are shown. When tagsOfFile gives nothing for the text, the table's cells and the count stay as
// they were.
void search_window::list1_clicked(const QString& text) {
    addChosen(text);
    reportingFailures(this, QStringLiteral("无法读取该文件的标签。"), [&] {
        if (const auto tags = TagStore::ofProgram().tagsOfFile(text)) {
            fillColumn(tableWidget, *tags);
            if (mode_ == Mode::TagNames)
                showCount(-1); // the table shows a file's tags, no results
        }
        tableWidget->setHorizontalHeaderLabels(resultHeader());
    });
}

// takeItem hands the item over without destroying it, hence the delete. Callers must not use the
// pointer afterwards.
void search_window::list2_clicked(QListWidgetItem* item) {
    delete listWidget_2->takeItem(listWidget_2->row(item));
}

// The search runs before the table is touched, so after a failure the earlier results and their
// count remain.
void search_window::start_search() {
    QStringList results;
    if (!reportingFailures(this, QStringLiteral("无法完成筛选。"), [&] {
            results = TagStore::ofProgram().findFiles(query());
        }))
        return;
    tableWidget->clear();
    tableWidget->setHorizontalHeaderLabels(resultHeader());
    // fileNameAt recognises the message line by its exact text, so the wording here and there must
    // change together.
    if (results.isEmpty())
        fillColumn(tableWidget, {QStringLiteral("未搜索到满足要求的文件！")});
    else
        fillColumn(tableWidget, results);
    showCount(results.size());
}

QString search_window::fileNameAt(const QModelIndex& index, bool inResults) const {
    // File names stand in the list in file-name mode, and in the results of a
    // tag search (but for the line that says nothing was found).
    const Mode shows = inResults ? Mode::TagNames : Mode::FileNames;
    // An invalid index, as from a click on empty space or a view with no current cell, yields an
    // empty text and so counts as no file name.
    const QString text = index.data().toString();
    if (mode_ != shows || text.isEmpty() || text == QStringLiteral("未搜索到满足要求的文件！"))
        return {};
    return text;
}

// Three outcomes: empty for no file name, a "still looking" line while knownPlaces_ is null, and
// then one folder per line. A name without known folders gives an empty text.
QString search_window::knownFoldersText(const QString& fileName) const {
    if (fileName.isEmpty())
        return {};
    if (!knownPlaces_)
        return QStringLiteral("正在查找所在的文件夹…");
    QStringList shown;
    for (const QString& folder : knownPlaces_->foldersOf(fileName))
        shown << QDir::toNativeSeparators(folder);
    return shown.join(QLatin1Char('\n'));
}

QStringList search_window::foldersOrSay(const QString& fileName) {
    // Asked of the store at the moment of the action rather than of knownPlaces_, so opening a
    // file does not depend on the tooltip look-up having ended.
    const QStringList folders = TagStore::ofProgram().knownFolders(fileName);
    if (folders.isEmpty())
        interaction().notice(this, QStringLiteral("不知道“%1”在哪个文件夹：在“编辑文件标签”中"
                                                  "列出它所在的文件夹后，这里就能打开它。")
                                       .arg(fileName));
    return folders;
}

namespace {

QString whichFolder(const QString& fileName) {
    return QStringLiteral("“%1”出现在以下文件夹中（最近见到的在前），要打开哪一个？").arg(fileName);
}

} // namespace

void search_window::open_location(const QString& fileName) {
    const QStringList folders = foldersOrSay(fileName);
    // showInOneOf takes a name beside each folder, so the same name is repeated to keep both lists
    // equally long: two folders give {name, name}. The question promises the newest folder first,
    // so the order from foldersOrSay must be kept.
    QStringList names;
    for (int i = 0; i < folders.size(); ++i)
        names << fileName;
    showInOneOf(this, folders, names, whichFolder(fileName));
}

void search_window::open_file(const QString& fileName) {
    openFileInOneOf(this, foldersOrSay(fileName), fileName, whichFolder(fileName));
}

void search_window::showFileMenu(QAbstractItemView* view, const QPoint& at) {
    // Taken before the menu opens: exec() runs an event loop in which the list could be refilled,
    // and the index might then point at another name.
    const QString name = fileNameAt(view->indexAt(at), view == tableWidget);
    if (name.isEmpty())
        return;
    QMenu menu(this);
    const QAction* file = menu.addAction(QStringLiteral("打开文件（Ctrl+Return）"));
    const QAction* folder = menu.addAction(QStringLiteral("打开文件位置"));
    // Item views report the menu position in viewport coordinates, so the viewport maps it to the
    // screen. A dismissed menu returns null, which matches neither action.
    const QAction* chosen = menu.exec(view->viewport()->mapToGlobal(at));
    if (chosen == file)
        open_file(name);
    else if (chosen == folder)
        open_location(name);
}

void search_window::clear_search() {
    // QTableWidget::clear() drops the header labels with the cells but keeps the rows and columns,
    // which is why list1_clicked and start_search set the label again.
    tableWidget->clear();
    listWidget_2->clear();
    // The results are gone; in file-name mode the switch counts the list anew.
    showCount(-1);
}
