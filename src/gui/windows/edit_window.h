#pragma once

#include "dialogtr.h"
#include "storetypes.h"
#include "ui_edit_file.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QSet>
#include <QString>
#include <memory>

class ElidedLabel;
class FilterBox;
class QLabel;
class QModelIndex;
class edit_file_window;
struct EditedFile;

// The folder window: lists a folder's entries as tagged or untagged, opens the
// file tag editor for the highlighted entries (or the one double-clicked), and brings file_all and
// mark up to date with file on "保存".
class edit_window : public QDialog, public edit_file::Ui_Dialog {
    Q_OBJECT

public:
    // Reads no data and cannot fail; the caller shows the window.
    edit_window();
    // Releases the held editor too, which closes it. A recording still under
    // way goes on by itself: it holds what it needs.
    ~edit_window() override;

    // Holder label, never shown, owned by the window: the text of the cell
    // clicked last in this folder's listing. "编辑" acts on the highlighted
    // cell, which a click also makes current.
    std::unique_ptr<QLabel> label_8;

    // The one editor this window holds; replacing it closes the one before.
    std::unique_ptr<edit_file_window> form;

    // Returns once the last listing's record of where its tagged entries are
    // is written (or given up).
    void waitForRecording();

public slots:
    void get_path();
    void set_tab();
    void click(const QModelIndex& index);
    void sign(const QString& text);
    void message();
    void edit_mark();
    // Opens the editor for the entry at `index`.
    void edit_entry(const QModelIndex& index);

private:
    // The highlighted entries, each with the folder listed.
    QList<EditedFile> chosenEntries() const;
    void editEntries(const QList<EditedFile>& entries);
    // What the user has highlighted, by the entries' names.
    struct Choice {
        QString highlighted; // the current entry
        QSet<QString> chosen;
    };
    Choice choice() const;
    // Fills the columns with the entries listed that the filters admit,
    // `kept` highlighted again.
    void showEntries(const Choice& kept);
    // Makes `highlighted` current again and chooses `chosen`, by their names.
    void keepChoice(const QString& highlighted, const QSet<QString>& chosen);

    FilterBox* taggedFilter_ = nullptr;
    FilterBox* untaggedFilter_ = nullptr;
    // The last listing, each column by name: what the filters narrow.
    FolderSplit split_;

    // The folder listed: the last folder choice, in Qt's form; empty before the
    // first choice and after a cancelled one. The path label's placeholder is
    // never a folder to list or start from.
    QString folder_;
    // The folder of the last listing, whose highlighted entry a new listing
    // of the same folder keeps.
    QString listed_;
    // The path label shows it with the system's separators, elided in the
    // middle when the window is narrower than the path.
    ElidedLabel* shownFolder_ = nullptr;
    // Recording where the listed tagged entries are, off the window's thread:
    // the user sees the table without waiting for it. A new listing waits for
    // the one before, so that a million names are never held twice.
    // It gives why the record could not be kept, or nothing.
    QFutureWatcher<QString> recording_;
    bool recordingTold_ = true; // its outcome is told, or there is none
    void tellRecordingFailure();
};
