#pragma once

// The operations of operations.h on the database the program keeps in
// memory, each with the same name and the same answer, and leaving the
// database that writes the same bytes: a change is written the same in
// either form. They fail in no other way: that database holds only the
// shape the operations take.

#include "compactdatabase.h"
#include "storetypes.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

QStringList tagNames(const CompactDatabase& database);
NameList recordedFileNameList(const CompactDatabase& database);
std::optional<QStringList> fileTags(const CompactDatabase& database, const QString& fileName);
QStringList filesWithAllTags(const CompactDatabase& database, const QStringList& chosenTags);
QStringList filesMatching(const CompactDatabase& database, const TagQuery& query);
QHash<QString, int> filesPerTag(const CompactDatabase& database);
FolderSplit splitFolder(const CompactDatabase& database, std::shared_ptr<const NameList> entries);

AddTagResult addTag(CompactDatabase& database, const QString& name);
std::vector<AddTagResult> addTags(CompactDatabase& database, const QStringList& names);
RenameTagResult renameTag(CompactDatabase& database, const QString& oldName,
                          const QString& newName);
// JsonData::del_mark: the tag out of `mark_all` (its first place), `mark` and
// every file's list (its first place there), then the files left with no tag.
void deleteTag(CompactDatabase& database, const QString& name);
void setFileTags(CompactDatabase& database, const QString& fileName, const QStringList& tags);
int addTagToFiles(CompactDatabase& database, const QString& tag, const QStringList& fileNames);
int removeTagFromFiles(CompactDatabase& database, const QString& tag,
                       const QStringList& fileNames);
// Every file's: shared out among threads, one for every `filesPerThread`.
constexpr std::size_t kDerivedFilesPerThread = std::size_t(1) << 16;
bool updateDerivedLists(CompactDatabase& database,
                        std::size_t filesPerThread = kDerivedFilesPerThread);
void updateDerivedListsOf(CompactDatabase& database, const QStringList& fileNames);
bool changeWithDerivedLists(CompactDatabase& database, const QStringList& fileNames,
                            const std::function<bool(CompactDatabase&)>& change);
