#pragma once

#include "database.h"
#include "knownplaces.h"
#include "namelist.h"
#include "storetypes.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

struct CompactDatabase;
struct HeldText;

// The one door to the tag data: data.json, and places.json beside it. The
// windows and the command line ask it for data and changes and never touch
// the files themselves.
//
// Every call answers for the file as it is now: read for the call, or, in a
// process that keeps it in memory between calls (keepBetweenCalls), taken
// from there while the file's stamp stays. Every change holds the
// data file's lock from its read to its one write, so that another window or
// program never loses a change. Which way serves a call (the text changed in place, some members
// read, the whole file parsed) is its own business; all give the same answers
// and bytes. Failures are thrown as StoreError, with the file and the reason.
class TagStore {
public:
    // What a change makes of a data.json that does not exist.
    enum class WhenMissing {
        Fail,        // tells it (StoreError Missing): the windows, whose start creates it
        CreateEmpty, // starts from the empty database: the command line
    };

    explicit TagStore(QString dataPath, WhenMissing whenMissing = WhenMissing::Fail);
    // The program's own data.json, beside it.
    static TagStore ofProgram();

    const QString& dataPath() const { return dataPath_; }

    // ---- Reading
    // The tags (`mark_all`), in stored order.
    QStringList tags() const;
    // The same; a missing data.json is first created as the empty database.
    QStringList tagsCreatingFile() const;
    // The recorded file names (`file_all`), in stored order, repetitions included.
    NameList recordedFiles() const;
    // A file's tags, or nothing when it has no entry in `file`.
    std::optional<QStringList> tagsOfFile(const QString& fileName) const;
    // The tags and the tags of each of `fileNames`, from one read.
    TagsWithFiles tagsWithFiles(const QStringList& fileNames) const;
    // The files of `file`, in stored order, whose lists hold every one of
    // `tags`; with no tag, every file.
    QStringList filesWithAllTags(const QStringList& tags) const;
    // The files of `file`, in stored order, that `query` asks for.
    QStringList findFiles(const TagQuery& query) const;
    // How many files of `file` carry each tag.
    QHash<QString, int> filesPerTag() const;
    // The entries of `folder`, split by whether they have an entry in `file`.
    // `listed` learns how many entries there are before the split.
    FolderSplit listFolder(const QString& folder,
                           const std::function<void(int entryCount)>& listed) const;
    // Those of `names` that are empty or no tag, in the order given.
    TagRefusals undefinedTags(const QStringList& names) const;
    // Every way in which data.json breaks the rules the program keeps.
    std::vector<DataProblem> problems() const;

    // ---- Changes: each one read, one write, under the lock. A change of
    // files' tags that is written also brings `file_all` and `mark` up to
    // date for those files, as the folder window's save would.
    // Adds tags, each judged in turn; nothing changes unless all are Added.
    std::vector<AddTagResult> addTags(const QStringList& names);
    // Deletes tags everywhere; files left without tags leave `file`. Nothing
    // changes when a name is empty or not a tag: those are returned.
    TagRefusals deleteTags(const QStringList& names);
    RenameTagResult renameTag(const QString& oldName, const QString& newName);
    // Makes `tags` a file's whole list; refused are empty, unknown and
    // repeated tags, and nothing changes then.
    TagRefusals setFileTags(const QString& fileName, const QStringList& tags);
    // Adds `tag` to each file that lacks it (a file new to `file` comes
    // last), or removes it from each that has it. Refused when `tag` is
    // empty, or no tag; a tag no longer defined can still be removed from
    // the files that carry it. Nothing is written when refused or when no
    // file's list changes, and `file_all` and `mark` then wait for the folder
    // window's save.
    TagRefusals tagFiles(TagChange change, const QString& tag, const QStringList& fileNames);
    // The same, with what a window shows afterwards: the tags, and the
    // files' lists as stored, in the order of the names.
    FilesTagEdit editTagOfFiles(TagChange change, const QString& tag,
                                const QStringList& fileNames);
    // Defines `tag` (judged as addTags judges it) and gives it to each of
    // `fileNames`, in one write: the editor's new tag. Nothing is written
    // unless the definition is Added.
    DefinedTagEdit defineTagForFiles(const QString& tag, const QStringList& fileNames);
    // The folder window's save: `file_all` and `mark` brought up to date
    // with `file`.
    void updateDerivedLists();

    // ---- Backups: before a change deletes or merges a tag, and before a
    // restore, data.json as it stood is kept in backups/ beside it; a copy
    // that cannot be written stops the change (StoreError, nothing changed).
    // The backups, newest first.
    std::vector<BackupEntry> backups() const;
    // Puts the backup `name` (the newest when empty) in place of data.json,
    // in one write under the lock, after keeping data.json as it stands;
    // returns the name restored. A backup that is not there is refused
    // (StoreError NotFound), one that is not the database too (BadShape…).
    QString restoreBackup(const QString& name);

    // ---- Undo and redo. In a process that keeps a history (keepHistory),
    // every change of data.json that its stores write is kept, the newest
    // last. Undo writes what stood before that change, in one write under
    // the lock, as a change of its own; redo writes what it wrote. Either is
    // made only on the very bytes the change (or its undo) left: when anyone
    // has changed data.json since, it is refused (StoreError ChangedSince)
    // and nothing is written. At least 100 changes are kept.
    void keepHistory() const;
    // Waits while the history still works out the last change, on a thread
    // of its own: for a caller that lets the background finish, as the
    // benchmark's user does between two actions.
    void awaitHistory() const;
    // The names of what undo and redo would do now.
    UndoState undoState() const;
    // Each returns the name of the change undone or made again; NotFound
    // when there is none.
    QString undo();
    QString redo();
    // Undoes those of `changes` (FilesTagEdit::change) still to undo, all in
    // one write, when they are the newest changes kept: the editor's "取消".
    // Returns how many; ChangedSince when another change came after them.
    int undoChanges(const std::vector<std::uint64_t>& changes);
    // `changed` runs, on the thread that made it, after each change kept,
    // undone or made again.
    void watchHistory(std::function<void()> changed) const;

    // ---- Between calls
    // From now on, in this process, the store keeps data.json parsed in
    // memory, with the file's stamp (the file itself, its size, the time of
    // its last write): every look answers from it while the stamp stays, and
    // every change this process writes is made on it too. A file changed by
    // anyone else is loaded again in the background as soon as it is seen
    // (the application's events watch it), and a look that comes first waits
    // for that load with the application's events going on. Called on the
    // thread of those events (loading starts now), by a process that lives on
    // between calls, as the windows do; the command line makes one call and
    // ends, and keeps nothing.
    void keepBetweenCalls() const;

    // ---- Start-up
    // Reads data.json once; creates the empty database when it is missing.
    // Refuses a text that is not an object with the four members of their
    // types (StoreError BadShape), without looking inside the members.
    DataFileState checkDataFile() const;
    // Moves an unusable data.json aside (returned, with the system's
    // separators) and starts again with the empty database.
    QString replaceWithEmptyDatabase(const QDateTime& when) const;

    // ---- Places: where tagged files were seen. A help, never a
    // requirement: a look-up that fails is empty, and a record that cannot
    // be kept throws StoreError, for the caller to tell, while the change of
    // tags it follows stands.
    void recordPlaces(const QStringList& names, const QString& folder) const;
    // The same for names as UTF-8, as a folder listing holds them.
    void recordPlaces(NameViews names, const QString& folder) const;
    // The folders where a name was seen and still is, newest first.
    QStringList knownFolders(const QString& name) const;
    QList<QStringList> knownFolders(const QStringList& names) const;
    // Every name of the record at once: what a window looks up once, off its
    // own thread, for its tooltips.
    std::shared_ptr<const KnownPlaces> knownPlaces() const;
    // The full paths of `names` where they are now, in the order of the names.
    QStringList knownPaths(const QStringList& names) const;

private:
    // One change of the database, in both of the forms it is held in: as
    // parsed from the file, and as the program keeps it in memory.
    struct EitherChange {
        std::function<bool(Database&)> parsed;
        std::function<bool(CompactDatabase&)> kept;
    };
    // A change written once, as a generic lambda, for both forms.
    template <class Change> static EitherChange eitherWay(const Change& change) {
        return {change, change};
    }

    // How a change of the tags is made in the text: it is handed the change
    // of the whole database to run instead (`whole`), the start of the
    // backup, for when the text shows that a deletion or merge will be made
    // (`backUp`), and the step to run right before the file is replaced.
    using InTextTagChange =
        std::function<void(const std::function<void()>& whole, const std::function<void()>& backUp,
                           const std::function<void()>& beforeReplace)>;
    // One change of the tags, under the lock: `inText` makes it in the text
    // or has the change of the whole database run. `needsBackup`, when
    // given, tells the database kept in memory and the change of the whole
    // database whether the change deletes or merges: the file is then backed
    // up before it is replaced. `label` names it in the history, once made;
    // returns the change as the history keeps it.
    std::uint64_t changeTags(const std::function<QString()>& label, const EitherChange& change,
                             const InTextTagChange& inText,
                             const std::function<bool()>& needsBackup = {});
    // One change of some files' entries (which may be made in the text),
    // with what it adds to `file_all` and `mark`, under the lock; returns
    // the change as the history keeps it.
    std::uint64_t changeEntries(const QString& label, const QStringList& fileNames,
                                const EitherChange& change);
    // Runs `write`, a change under the lock held, and keeps what it changed
    // in the history when there is one; returns the change as kept, or 0.
    // `written`, when given, is the text the write puts in place, and
    // `before` the file's bytes as the write finds them.
    std::uint64_t recording(const std::function<QString()>& label,
                            const std::function<void()>& write,
                            const HeldText* written = nullptr,
                            const std::optional<HeldText>* before = nullptr);
    // `change` made on the database kept in memory and the whole file
    // written from it, under the lock held: the program's way; nothing when
    // this process keeps no database (the command line) or there is no file.
    // With `backUp`, a change made keeps a backup of the file before it is
    // replaced. Returns the change as the history keeps it.
    std::optional<std::uint64_t> changeInMemory(const std::function<QString()>& label,
                                                const std::function<bool(CompactDatabase&)>& change,
                                                bool backUp = false);
    // The undo or redo of `count` newest changes, under the lock.
    QString move(bool back, std::size_t count);
    // tagFiles and editTagOfFiles: the one rule and change; the tags and the
    // files' lists as stored are gathered only `withView`, for a window.
    FilesTagEdit changeTagOfFiles(TagChange change, const QString& tag,
                                  const QStringList& fileNames, bool withView);
    // The change of a missing data.json, made on the empty database when
    // changes create it; false when it is not so.
    bool changeIfMissing(const std::function<bool(Database&)>& change);

    QString dataPath_;
    WhenMissing whenMissing_;
};
