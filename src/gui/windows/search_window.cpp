#include "search_window.h"

#include <QDir>
#include <QtConcurrent>

#include "buttons.h"
#include "failurenotice.h"
#include "filemanager.h"
#include "interaction.h"
#include "itemviews.h"
#include "listfill.h"
#include "tablefill.h"
#include "storedviews.h"
#include "tagstore.h"
#include "undocommands.h"

namespace {

// The label of the result column; the form hides the header, so it is never seen.
QStringList resultHeader() {
    return {QStringLiteral("搜索结果")};
}

QStringList rowTexts(const QListWidget* list) {
    QStringList texts;
    texts.reserve(list->count());
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

} // namespace

search_window::search_window() : QDialog(nullptr) {
    setupUi(this);
    UndoCommands::instance().attachTo(this);
    followDataFileChanges();
    connectClicks(this, {{pushButton, &search_window::search_by_filename},
                         {pushButton_2, &search_window::search_by_markname},
                         {pushButton_3, &search_window::start_search},
                         {pushButton_4, &search_window::clear_search}});
    connect(listWidget, &QListWidget::itemClicked, this, &search_window::list1_clicked);
    connect(listWidget_2, &QListWidget::itemDoubleClicked, this, &search_window::list2_clicked);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUpItemView(
        listWidget,
        [this](const QModelIndex& index) { list1_clicked(listWidget->item(index.row())); },
        [this](const QModelIndex& index) { return knownFoldersText(fileNameAt(index, false)); });
    setUpItemView(listWidget_2, [this](const QModelIndex& index) {
        list2_clicked(listWidget_2->item(index.row()));
    });
    // Return on a result opens where it was seen, as a double-click does.
    setUpItemView(
        tableWidget,
        [this](const QModelIndex& index) {
            if (const QString name = fileNameAt(index, true); !name.isEmpty())
                open_location(name);
        },
        [this](const QModelIndex& index) { return knownFoldersText(fileNameAt(index, true)); });
    // Long tags and names are elided in the lists, and shown whole as tooltips.
    fitRowsToWidth(listWidget);
    fitRowsToWidth(listWidget_2);
    // A double-click on a file name opens where it was seen.
    connect(listWidget, &QListWidget::doubleClicked, this, [this](const QModelIndex& index) {
        if (const QString name = fileNameAt(index, false); !name.isEmpty())
            open_location(name);
    });
    connect(tableWidget, &QTableWidget::doubleClicked, this, [this](const QModelIndex& index) {
        if (const QString name = fileNameAt(index, true); !name.isEmpty())
            open_location(name);
    });
    returnPressesFocusedButton(this);
    // Every row is one line of text: the list then lays out 100,000 names at once
    // instead of measuring each.
    listWidget->setUniformItemSizes(true);
    // Unlike the button, a failed first fill fails the whole window: the opener reports it.
    switchMode(Mode::FileNames);

    connect(&placesLookUp_, &QFutureWatcherBase::finished, this, [this] {
        knownFolders_ = placesLookUp_.result();
        foldersKnown_ = true;
    });
    placesLookUp_.setFuture(QtConcurrent::run([store = TagStore::ofProgram()] {
        try {
            return store.allKnownFolders();
        } catch (const std::exception&) {
            return QHash<QString, QStringList>(); // places help; they are never required
        }
    }));
}

void search_window::switchMode(Mode mode) {
    const bool tags = mode == Mode::TagNames;
    mode_ = mode;
    clear_search();
    label_3->setText(tags ? QStringLiteral("标签名筛选模式") : QStringLiteral("文件名筛选模式"));
    listWidget->clear();
    // The chosen list and the search buttons only serve the tag mode.
    listWidget_2->setVisible(tags);
    line_2->setVisible(tags);
    label_2->setVisible(tags);
    pushButton_3->setVisible(tags);
    pushButton_4->setVisible(tags);
    label->setText(tags ? QStringLiteral("全部标签") : QStringLiteral("文件列表"));
    if (tags)
        label_2->setText(QStringLiteral("已选择的标签"));
    const TagStore store = TagStore::ofProgram();
    if (tags) {
        listWidget->addItems(store.tags());
    } else {
        putNames(listWidget, std::make_shared<const NameList>(store.recordedFiles()));
        showCount(listWidget->count());
    }
}

void search_window::showStoredData() {
    reportingFailures(this, QStringLiteral("无法读取数据。"), [this] { switchMode(mode_); });
}

void search_window::showCount(int files) {
    label_4->setText(files < 0 ? QString() : QStringLiteral("共 %1 个文件").arg(files));
}

void search_window::search_by_filename() {
    reportingFailures(this, QStringLiteral("无法读取文件列表。"),
                      [this] { switchMode(Mode::FileNames); });
}

void search_window::search_by_markname() {
    reportingFailures(this, QStringLiteral("无法读取标签列表。"),
                      [this] { switchMode(Mode::TagNames); });
}

void search_window::list1_clicked(QListWidgetItem* item) {
    const QString text = item->text();
    if (!rowTexts(listWidget_2).contains(text))
        listWidget_2->addItem(text);
    reportingFailures(this, QStringLiteral("无法读取该文件的标签。"), [&] {
        if (const auto tags = TagStore::ofProgram().tagsOfFile(text)) {
            fillColumn(tableWidget, *tags);
            if (mode_ == Mode::TagNames)
                showCount(-1); // the table shows a file's tags, no results
        }
        tableWidget->setHorizontalHeaderLabels(resultHeader());
    });
}

void search_window::list2_clicked(QListWidgetItem* item) {
    QStringList texts = rowTexts(listWidget_2);
    texts.removeOne(item->text());
    listWidget_2->clear();
    listWidget_2->addItems(texts);
}

void search_window::start_search() {
    QStringList results;
    if (!reportingFailures(this, QStringLiteral("无法完成筛选。"), [&] {
            results = TagStore::ofProgram().filesWithAllTags(rowTexts(listWidget_2));
        }))
        return;
    tableWidget->clear();
    tableWidget->setHorizontalHeaderLabels(resultHeader());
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
    const QString text = index.data().toString();
    if (mode_ != shows || text.isEmpty() || text == QStringLiteral("未搜索到满足要求的文件！"))
        return {};
    return text;
}

QString search_window::knownFoldersText(const QString& fileName) const {
    if (fileName.isEmpty())
        return {};
    if (!foldersKnown_)
        return QStringLiteral("正在查找所在的文件夹…");
    QStringList shown;
    for (const QString& folder : knownFolders_.value(fileName))
        shown << QDir::toNativeSeparators(folder);
    return shown.join(QLatin1Char('\n'));
}

void search_window::open_location(const QString& fileName) {
    const QStringList folders = TagStore::ofProgram().knownFolders(fileName);
    if (folders.isEmpty()) {
        interaction().notice(this, QStringLiteral("不知道“%1”在哪个文件夹：在“编辑文件标签”中"
                                                  "列出它所在的文件夹后，这里就能打开它。")
                                       .arg(fileName));
        return;
    }
    QStringList names;
    for (int i = 0; i < folders.size(); ++i)
        names << fileName;
    showInOneOf(this, folders, names,
                QStringLiteral("“%1”出现在以下文件夹中（最近见到的在前），要打开哪一个？")
                    .arg(fileName));
}

void search_window::clear_search() {
    tableWidget->clear();
    listWidget_2->clear();
    // The results are gone; in file-name mode the switch counts the list anew.
    showCount(-1);
}
