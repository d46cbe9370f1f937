#include "edit_file_window.h"

#include "failurenotice.h"
#include "filemanager.h"
#include "interaction.h"
#include "itemviews.h"
#include "storeerror.h"
#include "tablefill.h"
#include "tagstore.h"

#include <QModelIndex>

edit_file_window::edit_file_window() : edit_file_window(readTags(nullptr)) {}

edit_file_window::edit_file_window(const TagsWithFile& tags) : QDialog(nullptr) {
    setupUi(this);
    // The file name is shown as it is: a '<' in it is no markup.
    label->setTextFormat(Qt::PlainText);
    label_4 = std::make_unique<QLabel>();
    label_5 = std::make_unique<QLabel>();
    fillColumn(tableWidget, tags.tags);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tableWidget, &QTableWidget::doubleClicked, this,
            &edit_file_window::tab1_double_clicked);
    tableWidget_2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tableWidget_2, &QTableWidget::doubleClicked, this,
            &edit_file_window::tab2_double_clicked);
    setUpItemView(tableWidget, [this](const QModelIndex& index) { tab1_double_clicked(index); });
    setUpItemView(tableWidget_2, [this](const QModelIndex& index) { tab2_double_clicked(index); });
    keepReturnForDefault(this);
    connect(pushButton, &QPushButton::clicked, this, &edit_file_window::open);
    connect(pushButton_2, &QPushButton::clicked, this, &edit_file_window::save);
    connect(pushButton_3, &QPushButton::clicked, this, &QWidget::close);
}

edit_file_window::~edit_file_window() = default;

TagsWithFile edit_file_window::readTags(QWidget* parent, const QString& fileName) {
    try {
        return TagStore::ofProgram().tagsWithFile(fileName);
    } catch (const StoreError& error) {
        // A database without mark_all: the folder window reports the failed
        // construction.
        if (error.kind() != StoreError::Kind::BadShape)
            interaction().notice(parent, QStringLiteral("未查询到数据！请先自定义标签！"));
        throw;
    }
}

void edit_file_window::show_mark() {
    fillColumn(tableWidget, readTags(this).tags);
}

void edit_file_window::show_chosen() {
    try {
        TagsWithFile tags;
        tags.fileTags = TagStore::ofProgram().tagsOfFile(label->text());
        show_chosen(tags);
    } catch (const std::exception& error) {
        // Nothing is chosen then; the first change reads and reports again.
        noticeFailure(this, QStringLiteral("出错啦！"), error);
    }
}

void edit_file_window::show_chosen(const TagsWithFile& tags) {
    try {
        if (tags.fileFailure)
            throw *tags.fileFailure;
        setChosen(tags.fileTags.value_or(QStringList()));
        // The selection text as the double-clicks that chose them would leave it.
        if (!chosen_.isEmpty())
            label_5->setText(QLatin1Char(',') + label_5->text());
    } catch (const std::exception& error) {
        // Nothing is chosen then; the first change reads and reports again.
        noticeFailure(this, QStringLiteral("出错啦！"), error);
    }
}

void edit_file_window::setChosen(const QStringList& tags) {
    chosen_ = tags;
    label_5->setText(chosen_.join(QLatin1Char(',')));
    fillColumn(tableWidget_2, chosen_);
}

void edit_file_window::tab1_double_clicked(const QModelIndex& index) {
    const QString tag = index.data().toString();
    // An empty name is never chosen: the selection drops empty names.
    if (tag.isEmpty() || chosen_.contains(tag)) {
        interaction().notice(this, QStringLiteral("已经选择过该标签啦！"));
        return;
    }
    chosen_.append(tag);
    label_5->setText(label_5->text() + QLatin1Char(',') + tag);
    fillColumn(tableWidget_2, chosen_);
    writeChange(tag, true);
}

void edit_file_window::tab2_double_clicked(const QModelIndex& index) {
    const QString tag = index.data().toString();
    const int at = chosen_.indexOf(tag);
    if (at >= 0)
        chosen_.removeAt(at);
    label_5->setText(chosen_.join(QLatin1Char(',')));
    fillColumn(tableWidget_2, chosen_);
    writeChange(tag, false);
}

// The change is made on the list as stored now, which another window or
// program may have changed since the editor opened. The widgets keep the
// change when this fails: the notice tells the user it was not stored.
void edit_file_window::writeChange(const QString& tag, bool add) {
    const QString file = label->text();
    TagStore store = TagStore::ofProgram();
    QStringList stored;
    if (!reportingFailures(this, QStringLiteral("出错啦！"), [&] {
            stored = store.editTagOfFiles(add ? TagChange::Add : TagChange::Remove, tag, {file})
                         .value(0);
        }))
        return;
    if (stored != chosen_) // another program changed the list meanwhile
        setChosen(stored);
    // Once per file and folder: later writes would find it recorded already.
    const QString folder = label_4->text();
    if (recordedAt_ != std::make_pair(file, folder)) {
        store.recordPlaces({file}, folder);
        recordedAt_ = {file, folder};
    }
}

void edit_file_window::save() {
    // The folder window lists its folder again before our notice shows.
    emit Signal(QStringLiteral("1"));
    interaction().notice(this, QStringLiteral("保存完毕！"));
    close();
}

void edit_file_window::open() {
    showInFileManager(this, label_4->text(), label->text());
}
