#pragma once

#include "dialogtr.h"
#include "storetypes.h"
#include "ui_edit_filemark.h"

#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <memory>
#include <utility>

class QModelIndex;

// Sets the tags of one file name. The folder window fills `label` (the file
// name) and `label_4` (its folder), then calls show_chosen(), before showing
// it. It opens with the file's stored tags chosen; every double-click adds or
// removes one tag, written at once to the latest stored list, so that no tag
// the user has not removed is ever lost.
class edit_file_window : public QDialog, public edit_filemark::Ui_Dialog {
    Q_OBJECT

public:
    // Reads the tag list; throws StoreError when data.json can't be read or
    // has no mark_all, so that no half-built editor exists.
    edit_file_window();
    // The same from what readTags() read, so that opening an editor on a
    // file reads data.json once.
    explicit edit_file_window(const TagsWithFile& tags);

    // Reads data.json as the editor does when it opens: the tags, and the
    // tags of `fileName`. When the file cannot be read, it tells the user
    // there is no data, over `parent`, and throws; a database without tags
    // throws without a notice.
    static TagsWithFile readTags(QWidget* parent, const QString& fileName = QString());
    ~edit_file_window() override;

    // Holder labels, never shown, owned by the window (also when the
    // constructor throws).
    std::unique_ptr<QLabel> label_4; // folder path
    std::unique_ptr<QLabel> label_5; // chosen tags joined by ","

    // The chosen tags, in order: the text of label_5 only mirrors it, so that
    // a name holding a comma or whitespace at its ends is kept whole.
    const QStringList& chosenTags() const { return chosen_; }

    // Fills the left table from mark_all.
    void show_mark();
    // Takes the stored tags of the file in `label` as the choice and shows
    // them on the right, in stored order, also those no longer defined.
    void show_chosen();
    void show_chosen(const TagsWithFile& tags);

signals:
    void Signal(const QString& text);

public slots:
    void tab1_double_clicked(const QModelIndex& index);
    void tab2_double_clicked(const QModelIndex& index);
    void save();
    // Opens the file's folder; this replaces QDialog::open, which the editor
    // never needs since it is always shown modeless.
    void open() override;

private:
    // Adds or removes one tag in the file's stored list, under the data
    // file's lock, and then shows the list as stored.
    void writeChange(const QString& tag, bool add);
    void setChosen(const QStringList& tags);

    QStringList chosen_;
    std::pair<QString, QString> recordedAt_; // the file and folder recorded last
};
