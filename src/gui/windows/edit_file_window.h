#pragma once

#include "dialogtr.h"
#include "editedfile.h"
#include "storetypes.h"
#include "ui_edit_filemark.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QLabel>
#include <QList>
#include <QSet>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class FilterBox;
class QModelIndex;

// Sets the tags of one file name, or of several at once. For one file the
// folder window fills `label` (the file name) and `label_4` (its folder), then
// calls show_chosen(), before showing it; setFiles() does all of that for one
// file or many. It opens with the files' stored tags on the right; every
// double-click adds a tag to every file that lacks it, or removes one from
// every file that has it, written at once to the latest stored lists in one
// change of data.json, so that no tag the user has not removed is ever lost.
// "确定" keeps the changes; "取消", the title bar's ✕ and Escape put back the
// tags the files had when it opened, in one write, unless data.json was
// changed since by another window or program (then they stay, and it says so).
class edit_file_window : public QDialog, public edit_filemark::Ui_Dialog {
    Q_OBJECT

public:
    // Reads the tag list; throws StoreError when data.json can't be read or
    // has no mark_all, so that no half-built editor exists.
    edit_file_window();
    // The same from what readTags() read, so that opening an editor on
    // files reads data.json once.
    explicit edit_file_window(const TagsWithFiles& tags);

    // Reads data.json as the editor does when it opens: the tags, and the
    // tags of each of `fileNames`. When the file cannot be read, it tells the
    // user there is no data, over `parent`, and throws; a database without
    // tags throws without a notice.
    static TagsWithFiles readTags(QWidget* parent, const QStringList& fileNames = {});
    ~edit_file_window() override;

    // Holder labels, never shown, owned by the window (also when the
    // constructor throws).
    std::unique_ptr<QLabel> label_4; // folder path (of the first file)
    std::unique_ptr<QLabel> label_5; // chosen tags joined by ","
    QPushButton* openFileButton = nullptr; // "打开文件", for one file only
    // Under the name, when places.json saw a file of the same name in other
    // folders: the tags reach those too. Hidden otherwise.
    QLabel* sameNameNote = nullptr;

    // The chosen tags, in order: the text of label_5 only mirrors it, so that
    // a name holding a comma or whitespace at its ends is kept whole. With
    // several files, every tag that one of them carries.
    const QStringList& chosenTags() const { return chosen_; }
    // The names of the files edited, each once, in the order given.
    const QStringList& fileNames() const { return names_; }
    // The names of `files`, each once, in their order: what readTags() is
    // given, so that its lists stand in the order of the files edited.
    static QStringList namesOf(const QList<EditedFile>& files);
    // Edits `files`, with their tags as readTags() read them for their names.
    void setFiles(const EditedFiles& files, const TagsWithFiles& tags);

    // Fills the left table from mark_all.
    void show_mark();
    // Takes the stored tags of the file in `label` as the choice and shows
    // them on the right, in stored order, also those no longer defined.
    void show_chosen();
    void show_chosen(const TagsWithFiles& tags);

    // Edits `files` (a name found in two folders is one file of the
    // database), with their tags as `tags` read them, or as read now.
    void setFiles(const QList<EditedFile>& files, const TagsWithFiles& tags);
    void setFiles(const QList<EditedFile>& files);
    // Takes more files into the ones edited.
    void addFiles(const QList<EditedFile>& files);
    // Shows the tags and the files' lists as stored now; when they cannot
    // be read, what was last stored stays.
    void showStored();

signals:
    void Signal(const QString& text);

public slots:
    void tab1_double_clicked(const QModelIndex& index);
    void tab2_double_clicked(const QModelIndex& index);
    void save();
    // Puts back what the editor changed, and closes.
    void reject() override;
    // Opens the (first) file's folder; this replaces QDialog::open, which
    // the editor never needs since it is always shown modeless.
    void open() override;
    // "打开文件": the one file edited, with its default program.
    void openFile();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where else the files' names were seen, looked up off the window's
    // thread, and told under the name.
    void lookUpSameNames();
    void showSameNames();
    // The left table as the filter narrows it, a shown row current.
    void narrowTags();
    // Return in the filter: adds the tag highlighted, or defines the name.
    void addFromFilter();
    // Defines `tag` and gives it to the files, in one write.
    void defineTag(const QString& tag);
    // Adds or removes one tag in the files' stored lists, under the data
    // file's lock, and then shows the lists as stored; true when the change
    // was made.
    bool writeChange(const QString& tag, TagChange change);
    void showTags(const QStringList& tags);
    // A change of `tag` made or failed anew replaces what failed before.
    void forgetUnsaved(const QString& tag);
    // Shows `stored`, each file's list in the order of names_.
    void setStored(const QList<QStringList>& stored);
    void recordPlaces();

    // A change that failed and was not made since: "确定" names them.
    struct UnsavedChange {
        QString tag;
        TagChange change;
    };

    FilterBox* filter_ = nullptr;
    QFutureWatcher<QList<QStringList>> sameNames_;
    QStringList sameNamesFor_; // the names the look-up under way is for
    QList<EditedFile> files_;
    QStringList names_;
    QStringList tags_; // the left table's tags
    QList<UnsavedChange> unsaved_;
    QList<QStringList> stored_; // each name's tags, as last stored or chosen
    QStringList chosen_;
    QSet<EditedFile> recorded_; // the files whose folder is recorded already
    // The editor's changes since it opened or "确定" kept them, as the
    // store's history knows them: what "取消" puts back.
    std::vector<std::uint64_t> changes_;
};
