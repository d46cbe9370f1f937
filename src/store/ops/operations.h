#pragma once

// The operations that the windows perform on the database, free of widgets
// and of files: each works on a database given; the caller reads and writes.
// Failures of shape (a missing member, a non-text element) throw StoreError.

#include "database.h"
#include "storetypes.h"

#include <QString>
#include <QHash>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// Adds a tag named exactly `name` (no trimming, case-sensitive) and rebuilds
// `mark`, so that every tag maps to an empty list.
AddTagResult addTag(Database& database, const QString& name);

// Adds several tags in one change, each judged as addTag judges it, in the
// order given (so a name given twice exists the second time). Nothing changes
// unless every name is accepted; `mark` is then rebuilt once.
std::vector<AddTagResult> addTags(Database& database, const QStringList& names);
// How addTags judges `names`, in turn: `enters(i)` is asked of each that is
// neither empty nor spaced, and answers false when it is a tag already or
// was given before.
std::vector<AddTagResult> judgeNewTags(const QStringList& names,
                                       const std::function<bool(int i)>& enters);

// Renames a tag everywhere: in `mark_all` at its place, as a key of `mark`
// (its position kept) and in every file's list. When the new name is a tag
// already, the two merge: the new one keeps its place in `mark_all`, and the
// old one's files join its list in `mark`. Nothing changes unless the result
// is Renamed or Merged.
//
// A file's list, renamed or merged alike, by one rule that a change made in
// the text must follow to the byte: a list that holds neither name is left as
// it is. A list that holds either ends up holding the new name exactly once:
// at the place where the new name first stood, or, when it held only the old
// one, where the old name first stood; every other occurrence of either name
// is removed, and all other elements keep their order. So ["b", "a", "b"]
// becomes ["b"], ["x", "a", "y", "b"] becomes ["x", "y", "b"], and ["a", "a"]
// becomes ["b"].
RenameTagResult renameTag(Database& database, const QString& oldName, const QString& newName);

// `mark_all`, in stored order.
QStringList tagNames(const Database& database);
// `file_all`, in stored order, repetitions included.
QStringList recordedFileNames(const Database& database);
// The same as UTF-8, in one buffer.
NameList recordedFileNameList(const Database& database);
// The tags stored for a file, or nothing when the name is not a key of `file`.
std::optional<QStringList> fileTags(const Database& database, const QString& fileName);

// Replaces a file's whole tag list; a new file is added last.
void setFileTags(Database& database, const QString& fileName, const QStringList& tags);

// Appends `tag` to the list of each named file that lacks it, keeping the rest
// of the list; a file new to `file` is added last with that one tag. Returns
// how many files changed.
int addTagToFiles(Database& database, const QString& tag, const QStringList& fileNames);

// Removes `tag` from the lists of the named files, keeping the rest in order.
// A list may become empty and stays, as after the editor removes a last tag.
// Returns how many files changed.
int removeTagFromFiles(Database& database, const QString& tag, const QStringList& fileNames);

// Brings `file_all` and the lists of `mark` up to date with `file`: every key
// of `file` missing from `file_all` is appended, and every file is appended to
// the list of each of its tags that is a key of `mark`, where it is missing.
// True when anything was added.
bool updateDerivedLists(Database& database);
// The same for the keys of `file` among `fileNames` alone, as after a change
// of their tags: what the other files hold is neither added nor read.
void updateDerivedListsOf(Database& database, const QStringList& fileNames);
// A change of the entries of `fileNames` that `change` makes, followed, when
// it is to be written (true), by updateDerivedListsOf those files.
bool changeWithDerivedLists(Database& database, const QStringList& fileNames,
                            const std::function<bool(Database&)>& change);

// JsonData::del_mark, by the name the other forms of the database share.
void deleteTag(Database& database, const QString& name);

// A folder's entries split by the keys of `file`.
// A folder's entries split by `count` keys of `file` in stored order, the
// one at each place given by `keyAt`.
FolderSplit splitFolderByKeys(std::size_t count,
                              const std::function<std::string_view(std::size_t)>& keyAt,
                              std::shared_ptr<const NameList> entries);
FolderSplit splitFolder(const Database& database, NameList entries);
FolderSplit splitFolder(const Database& database, std::shared_ptr<const NameList> entries);

// The keys of `file`, in stored order, whose tag lists hold every chosen tag.
// With no tag chosen every key qualifies.
QStringList filesWithAllTags(const Database& database, const QStringList& chosenTags);
// The files of `file`, in stored order, that `query` asks for.
QStringList filesMatching(const Database& database, const TagQuery& query);
// How many files of `file` carry each tag (a tag stored twice in a list
// counts once), in one walk.
QHash<QString, int> filesPerTag(const Database& database);
