#pragma once

#include "dialogtr.h"
#include "knownplaces.h"
#include "ui_search.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QHash>
#include <QStringList>
#include <memory>

#include "storetypes.h"

class FilterBox;
class NameListModel;
class QAbstractItemView;
class QListView;
class QListWidgetItem;
class QRadioButton;
struct NameList;

// Finds tagged files again: lists the recorded file names (with each one's
// tags), narrowed by the filter above them to those holding its text, or
// all tags, with the files each is on; and finds the files by the tags
// chosen: each one included (a file must carry it: all of them, or any one
// with "任一") or excluded (a click on a chosen tag switches it; a file that
// carries an excluded tag is never found). Reads data.json afresh for every
// action and never writes it.
class search_window : public QDialog, public search::Ui_Dialog {
    Q_OBJECT

public:
    // Opens in file-name mode; throws StoreError when that first fill fails.
    search_window();

    // The file names of file-name mode, in the place of the tag list
    // (`listWidget`), which stands there in tag mode.
    QListView* fileList = nullptr;
    // The list of the mode shown: fileList or listWidget.
    QAbstractItemView* leftList() const;

public slots:
    void search_by_filename();
    void search_by_markname();
    // A name or tag of the left list: chosen, and a file's tags shown.
    void list1_clicked(const QString& text);
    // Removes the chosen tag (a double-click, Delete).
    void list2_clicked(QListWidgetItem* item);
    // Switches a chosen tag between included and excluded (a click, Return).
    void switchChosen(QListWidgetItem* item);
    void start_search();
    void clear_search();
    // Lists again what the current mode lists, from the data as stored now.
    void showStoredData();
    // Opens the folder where a file of this name was seen: one known folder
    // at once, several after a choice, none with a notice.
    void open_location(const QString& fileName);
    // Opens the file itself with its default program, choosing among the
    // folders where it was seen as open_location does.
    void open_file(const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { FileNames, TagNames };
    // The file name a cell or row shows, or nothing where none is shown.
    QString fileNameAt(const QModelIndex& index, bool inResults) const;
    QString knownFoldersText(const QString& fileName) const;
    Mode mode_ = Mode::FileNames;
    // Where each recorded name was seen, looked up once when the window opens,
    // off its thread: a tooltip shows it and reads no file. The window's end
    // does not wait for the look-up; its result is then dropped.
    QFutureWatcher<std::shared_ptr<const KnownPlaces>> placesLookUp_;
    std::shared_ptr<const KnownPlaces> knownPlaces_; // none until looked up
    // The mode switch; a failure to read the database is thrown to the caller.
    void switchMode(Mode mode);
    // "共 N 个文件" under the lists and results; nothing for a negative count.
    void showCount(int files);
    // The left list as the filter narrows it.
    void narrowList();
    // The chosen tags, included and excluded, and whether any one will do.
    TagQuery query() const;
    void addChosen(const QString& tag);
    // The folders where a name was seen, newest first; none with a notice.
    QStringList foldersOrSay(const QString& fileName);
    // "打开文件" and "打开文件位置" for the file name at `at`.
    void showFileMenu(QAbstractItemView* view, const QPoint& at);

    FilterBox* filter_ = nullptr;
    QRadioButton* allTags_ = nullptr; // "全部": a file needs every included tag
    QRadioButton* anyTag_ = nullptr;  // "任一": one of them will do
    // The file names of file-name mode, which the filter narrows, and those
    // fileList shows.
    std::shared_ptr<const NameList> names_;
    NameListModel* fileNames_ = nullptr;
    // The files of each tag, counted off the window's thread in tag mode.
    QFutureWatcher<QHash<QString, int>> counts_;
};
