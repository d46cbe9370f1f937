#pragma once

// The answers of the store's operations, shared by the store and its callers.

#include "namelist.h"
#include "storeerror.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

enum class AddTagResult {
    Added,    // appended to mark_all; mark rebuilt
    Exists,   // already a tag: nothing changed
    HasSpace, // holds U+0020: refused
    Empty,    // empty: refused
};

enum class RenameTagResult {
    Renamed,   // the new name took the old one's place everywhere
    Merged,    // the new name existed: the old tag's files now carry it
    Unchanged, // the same name: nothing to do
    Unknown,   // the old name is not a tag
    Empty,     // the new name is empty: refused
    HasSpace,  // the new name holds U+0020: refused
};

// A folder's entries split by whether their names are keys of `file`.
struct FolderSplit {
    std::shared_ptr<const NameList> entries =
        std::make_shared<const NameList>(); // every entry, in listing order
    std::vector<std::uint32_t> tagged;      // those that are keys of `file`, in stored order
    std::vector<std::uint32_t> untagged;    // the others, in listing order

    // The names of `which` (tagged or untagged), in its order.
    QStringList names(const std::vector<std::uint32_t>& which) const;
    // The same as UTF-8, in `entries`.
    NameViews views(const std::vector<std::uint32_t>& which) const;
};

// One way in which a database breaks what the program keeps true of data.json.
struct DataProblem {
    QString code;    // a fixed identifier for scripts, such as "duplicate-tag"
    QString where;   // the place, such as mark_all[3] or file["a.jpg"][0]; "" for the whole
    QString chinese; // what is wrong, for the user
    QString english;
};

// Why a tag given for some files was refused; nothing was written then.
struct TagRefusal {
    enum class Reason {
        Empty,    // the name is empty
        Unknown,  // no such tag
        Repeated, // given twice for one list
    };
    Reason reason;
    QString tag;
};
using TagRefusals = std::vector<TagRefusal>;

// Whether a tag is given to files or taken from them.
enum class TagChange { Add, Remove };

// What a change of some files' tags found: the tags refused (nothing was
// written then), the tags defined, and each file's list as stored after it.
struct FilesTagEdit {
    TagRefusals refused;
    QStringList tags;
    QList<QStringList> stored;
    // The change as the history keeps it (see TagStore::keepHistory); 0
    // when nothing was written or no history is kept.
    std::uint64_t change = 0;
};

// What the editor's definition of a new tag for its files found: whether the
// name was taken as a tag (nothing was written otherwise), and the view.
struct DefinedTagEdit {
    AddTagResult definition = AddTagResult::Added;
    FilesTagEdit edit;
};

// A search by tags: the files carrying every one of `included` (with `any`,
// at least one of them; with none, every file), and none of `excluded`.
struct TagQuery {
    QStringList included;
    QStringList excluded;
    bool any = false;
};

// What undo and redo would do now: the names of their changes, empty when
// there is nothing to undo or to redo.
struct UndoState {
    QString undo;
    QString redo;
};

// A copy of data.json kept before a change that deleted or merged a tag, or
// before a restore.
struct BackupEntry {
    QString name;   // its file's name in the folder backups/ beside data.json
    QString time;   // when it was kept, "yyyy-MM-dd HH:mm:ss"
    qint64 size = 0;
    int tags = -1;  // -1 when the copy cannot be read as the database
    int files = -1;
};

// How data.json was found by the start-up check.
enum class DataFileState {
    Readable, // an object with the four members of their types (their contents are not examined)
    Created,  // was missing and now holds the empty database
};

// The tags, and one file's tags: what the file tag editor opens with, from
// one read.
struct TagsWithFiles {
    QStringList tags;
    // Each file's tags, in the order of the names asked for: nothing for a
    // file without an entry in `file`. When they cannot be taken (a `file`
    // of another shape), this is empty and `fileFailure` says why.
    QList<std::optional<QStringList>> fileTags;
    std::optional<StoreError> fileFailure;
};
