#include "edit_file_window.h"

#include "apppaths.h"
#include "datafilelock.h"
#include "filemanager.h"
#include "interaction.h"
#include "jsondata.h"
#include "jsontext.h"
#include "operations.h"
#include "storeerror.h"
#include "tablefill.h"

#include <QModelIndex>

edit_file_window::edit_file_window() : QDialog(nullptr) {
    setupUi(this);
    label_4 = std::make_unique<QLabel>();
    label_5 = std::make_unique<QLabel>();
    show_mark();
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tableWidget, &QTableWidget::doubleClicked, this,
            &edit_file_window::tab1_double_clicked);
    tableWidget_2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tableWidget_2, &QTableWidget::doubleClicked, this,
            &edit_file_window::tab2_double_clicked);
    connect(pushButton, &QPushButton::clicked, this, &edit_file_window::open);
    connect(pushButton_2, &QPushButton::clicked, this, &edit_file_window::save);
    connect(pushButton_3, &QPushButton::clicked, this, &QWidget::close);
}

edit_file_window::~edit_file_window() = default;

void edit_file_window::show_mark() {
    Database database;
    try {
        database = JsonData::read_data();
    } catch (const StoreError&) {
        interaction().notice(this, QStringLiteral("未查询到数据！请先自定义标签！"));
        throw;
    }
    // A database without mark_all throws here, with no notice of ours: the
    // folder window reports the failed construction.
    fillColumn(tableWidget, tagNames(database));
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
    writeChosen();
}

void edit_file_window::tab2_double_clicked(const QModelIndex& index) {
    const QString tag = index.data().toString();
    const int at = chosen_.indexOf(tag);
    if (at >= 0)
        chosen_.removeAt(at);
    label_5->setText(chosen_.join(QLatin1Char(',')));
    fillColumn(tableWidget_2, chosen_);
    writeChosen();
}

// Replaces the file's stored tags with the current choice. The widgets keep
// the change when this fails: the notice tells the user it was not stored.
void edit_file_window::writeChosen() {
    try {
        DataFileLock lock(appPaths().json_path);
        Database database = JsonData::read_data();
        setFileTags(database, label->text(), chosen_);
        JsonData::write_data(serialise(database));
    } catch (const std::exception& error) {
        // A StoreError's what() is its message, naming the file and the reason.
        interaction().notice(this, QStringLiteral("出错啦！\n") + QString::fromUtf8(error.what()));
    }
}

void edit_file_window::save() {
    // The folder window lists its folder again before our notice shows.
    emit Signal(QStringLiteral("1"));
    interaction().notice(this, QStringLiteral("保存完毕！"));
    close();
}

void edit_file_window::open() {
    openInFileManager(label_4->text());
}
