#pragma once

#include "dialogtr.h"
#include "ui_add_mark.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QHash>
#include <QLabel>
#include <QModelIndex>
#include <memory>

class FilterBox;

// The tag definitions window: adds tags, lists them newest first and deletes
// the highlighted one from the whole database. It keeps no copy of the
// database; every operation reads data.json afresh.
class add_window : public QDialog, public add_mark::Ui_Dialog {
    Q_OBJECT

public:
    add_window();
    ~add_window() override;

    // Refills the list from data.json, newest tag first; creates the file as
    // the empty database when it is missing.
    void search();
    // The same when data.json changed elsewhere: never creating it, and
    // silent when it cannot be read (the next change tells why).
    void followStored();

    // Holds the text of the cell last clicked: the tag that the context menu
    // renames. Made without a parent and never shown.
    std::unique_ptr<QLabel> label_5;

public slots:
    void message();
    void save();
    void delete_mark();
    void click(const QModelIndex& index);
    // Renames the tag last clicked (or merges it into an existing one), after
    // asking for the new name; offered by the list's context menu.
    void rename_mark();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContextMenu(const QPoint& position);
    // Adds the typed name, with the notices of refusals; true when added.
    bool addTyped();
    // The tag of the list's current row, which "删除" deletes; empty when none.
    QString highlightedTag() const;
    // Fills the list with the tags as stored now (a missing data.json
    // created first when `creatingFile`); throws when they can't be read.
    void showStored(bool creatingFile);
    // The same after a failed change, whose notice told why already.
    void showStoredAfterFailure();
    // Makes the row of `name` current, or none when it is not listed.
    void highlight(const QString& name);
    // Asks before a rename merges two tags, naming both and the files that change.
    bool confirmMerge(const QString& oldName, const QString& newName);

    FilterBox* filter_ = nullptr; // above the list: narrows it as one types
    // The files of each tag, counted off the window's thread for each fill.
    QFutureWatcher<QHash<QString, int>> counts_;
};
