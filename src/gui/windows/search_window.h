#pragma once

#include "dialogtr.h"
#include "ui_search.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QHash>
#include <QStringList>

class QListWidgetItem;

// Finds tagged files again: lists the recorded file names (with each one's
// tags) or all tags, and filters the files by a set of chosen tags. Reads
// data.json afresh for every action and never writes it.
class search_window : public QDialog, public search::Ui_Dialog {
    Q_OBJECT

public:
    // Opens in file-name mode; throws StoreError when that first fill fails.
    search_window();

public slots:
    void search_by_filename();
    void search_by_markname();
    void list1_clicked(QListWidgetItem* item);
    void list2_clicked(QListWidgetItem* item);
    void start_search();
    void clear_search();
    // Lists again what the current mode lists, from the data as stored now.
    void showStoredData();
    // Opens the folder where a file of this name was seen: one known folder
    // at once, several after a choice, none with a notice.
    void open_location(const QString& fileName);

private:
    enum class Mode { FileNames, TagNames };
    // The file name a cell or row shows, or nothing where none is shown.
    QString fileNameAt(const QModelIndex& index, bool inResults) const;
    QString knownFoldersText(const QString& fileName) const;
    Mode mode_ = Mode::FileNames;
    // Where each recorded name was seen, looked up once when the window opens,
    // off its thread: a tooltip shows it and reads no file. The window's end
    // does not wait for the look-up; its result is then dropped.
    QFutureWatcher<QHash<QString, QStringList>> placesLookUp_;
    QHash<QString, QStringList> knownFolders_;
    bool foldersKnown_ = false;
    // The mode switch; a failure to read the database is thrown to the caller.
    void switchMode(Mode mode);
    // "共 N 个文件" under the lists and results; nothing for a negative count.
    void showCount(int files);
};
