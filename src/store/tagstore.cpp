#include "tagstore.h"

#include "apppaths.h"
#include "atomicwrite.h"
#include "backups.h"
#include "bigblocks.h"
#include "brokenlink.h"
#include "changehistory.h"
#include "compactops.h"
#include "datacheck.h"
#include "datafilelock.h"
#include "derivedlists.h"
#include "duplicatemembers.h"
#include "entrychange.h"
#include "fastpaths.h"
#include "filemapping.h"
#include "filestamp.h"
#include "folderlisting.h"
#include "jsondata.h"
#include "jsontext.h"
#include "keptdatabase.h"
#include "memberreader.h"
#include "operations.h"
#include "places.h"
#include "startup.h"
#include "storeerror.h"
#include "storelimits.h"
#include "tagchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <future>
#include <thread>
#include <atomic>
#include <boost/json/parse.hpp>
#include <map>
#include <unordered_set>

namespace {

// The tags of `names` that the database does not define, an empty one
// included, in the order given.
template <class Db> TagRefusals refusedTags(const Db& database, const QStringList& names) {
    const QStringList defined = tagNames(database);
    const QSet<QString> known(defined.begin(), defined.end());
    TagRefusals refused;
    for (const QString& name : names) {
        if (name.isEmpty())
            refused.push_back({TagRefusal::Reason::Empty, name});
        else if (!known.contains(name))
            refused.push_back({TagRefusal::Reason::Unknown, name});
    }
    return refused;
}

// The kept database, if this process keeps one, loaded again in the
// background when the file is no longer the one kept: after another
// program's change, or a whole text this process put in place (an undo, a
// restore), which is not made on the kept database.
void loadKeptAgain(const QString& path) {
    if (KeptDatabase* const kept = KeptDatabase::of(path))
        kept->loadSoon();
}

// Loads the kept database again as soon as data.json changes, whoever
// changed it (quorvel-cli, an edit by hand), so that the windows' next look
// finds it ready. The folder is watched too, as a file replaced whole (as
// every writer here does) leaves a watch on the file that is gone. The
// program's own writes are seen too, and cost nothing: the kept database
// has the file's stamp then.
void watchForOutsideChanges(const QString& path) {
    QCoreApplication* const app = QCoreApplication::instance();
    static QSet<QString> watched; // on the thread of the application's events
    if (!app || QThread::currentThread() != app->thread() || watched.contains(path))
        return;
    watched.insert(path);
    auto* const watcher = new QFileSystemWatcher(app);
    const auto watchFile = [watcher, path] {
        // Renewed each time, so that it follows the file now at the path.
        watcher->removePath(path);
        if (QFileInfo::exists(path))
            watcher->addPath(path);
        loadKeptAgain(path);
    };
    watcher->addPath(QFileInfo(path).absolutePath());
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher, watchFile);
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, watcher,
                     [watcher, path, watchFile] {
                         if (!watcher->files().contains(path) && QFileInfo::exists(path))
                             watchFile();
                     });
    if (QFileInfo::exists(path))
        watcher->addPath(path);
}

// The changes this process made, per data file, once it keeps a history;
// used under the data file's lock, and the mutex for the windows' looks.
struct KeptHistory {
    std::atomic<bool> on{false};
    QMutex mutex;
    std::map<QString, ChangeHistory> histories;
    std::function<void()> changed;
};

KeptHistory& keptHistory() {
    static KeptHistory kept;
    return kept;
}

// Waits while the history of `path` still works out its newest step: it
// holds that change's texts meanwhile, and the next change takes two more.
void awaitHistoryOf(const QString& path) {
    std::optional<std::shared_future<ChangeHistory::Sides>> working;
    {
        const QMutexLocker hold(&keptHistory().mutex);
        const auto history = keptHistory().histories.find(path);
        if (history != keptHistory().histories.end())
            working = history->second.workingOut();
    }
    if (working)
        working->wait();
}

void tellHistoryChanged() {
    std::function<void()> changed;
    {
        const QMutexLocker hold(&keptHistory().mutex);
        changed = keptHistory().changed;
    }
    if (changed)
        changed();
}

// Runs `write`, and `made` once the change is in place: also when the write
// fails only to flush its folder to the disk, which is still a change.
void writeThen(const std::function<void()>& write, const std::function<void()>& made) {
    try {
        write();
    } catch (const StoreError& error) {
        if (error.kind() == StoreError::Kind::NotDurable)
            made();
        throw;
    }
    made();
}

// The file's bytes as they stand, or nothing when there is no file.
// Read into a block of its own (bigBlocks), which goes back to the system
// once the history has worked out its delta: blocks as large as the file,
// freed one after another, would otherwise stay with the program.
std::optional<HeldText> bytesOf(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    HeldText text;
    if (file.open(QIODevice::ReadOnly)) {
        const std::size_t size = std::size_t(std::max<qint64>(file.size(), 0));
        const std::size_t room = std::max<std::size_t>(size, 1);
        char* const block = static_cast<char*>(bigBlocks().allocate(room, 16));
        text.owner = std::shared_ptr<const void>(
            block, [room](const void* p) { bigBlocks().deallocate(const_cast<void*>(p), room, 16); });
        std::size_t got = 0;
        while (got < size) {
            const qint64 read = file.read(block + got, qint64(size - got));
            if (read <= 0)
                break;
            got += std::size_t(read);
        }
        text.bytes = QByteArray::fromRawData(block, int(got));
    }
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw StoreError(StoreError::Kind::Unreadable,
                         QStringLiteral("无法读取数据文件 %1（%2）。")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    return text;
}

// The same, seen in place where the system lets that be done, read
// otherwise: for the file as a change finds it, under the lock, which the
// change then replaces, so that its bytes stay as they were. No copy is made.
std::optional<HeldText> heldTextOf(const QString& path) {
    // Read through once or twice, each time let go behind the reading.
    auto mapping = std::make_shared<FileMapping>(path, std::size_t(kLargestDataFile),
                                                 FileMapping::Pages::AsRead);
    if (!mapping->available())
        return bytesOf(path);
    mapping->forgetWhenReplacedAt(path);
    const std::string_view bytes = mapping->bytes();
    const auto release = [mapping](std::size_t from, std::size_t to) {
        mapping->release(from, to);
    };
    return HeldText{QByteArray::fromRawData(bytes.data(), int(bytes.size())), mapping, release};
}

// The threads that write a whole text at once: a few, as a change of a
// large file spends most of its time there; more than eight only wait on
// one another for the new file's pages.
unsigned textThreads() {
    return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

QString quoted(const QString& name) {
    return QStringLiteral("“%1”").arg(name);
}

QString filesNamed(const QStringList& fileNames) {
    return fileNames.size() == 1 ? quoted(fileNames.front())
                                 : QStringLiteral(" %1 个文件").arg(fileNames.size());
}

} // namespace

TagStore::TagStore(QString dataPath, WhenMissing whenMissing)
    : dataPath_(std::move(dataPath)), whenMissing_(whenMissing) {}

TagStore TagStore::ofProgram() {
    return TagStore(appPaths().json_path);
}

namespace {

// `look` answered from the database kept in memory, when this process keeps
// one for `path` and the file is there; nothing otherwise, and the caller
// reads the file itself.
template <class Look>
auto fromKept(const QString& path, const Look& look)
    -> std::optional<decltype(look(std::declval<const CompactDatabase&>()))> {
    KeptDatabase* const kept = KeptDatabase::of(path);
    if (!kept)
        return std::nullopt;
    return kept->read(look);
}

template <class Db> TagsWithFiles tagsAndFileTags(const Db& database, const QStringList& fileNames) {
    TagsWithFiles found;
    found.tags = tagNames(database);
    try {
        for (const QString& fileName : fileNames)
            found.fileTags.append(fileTags(database, fileName));
    } catch (const StoreError& error) {
        found.fileTags.clear();
        found.fileFailure = error;
    }
    return found;
}

} // namespace

QStringList TagStore::tags() const {
    if (auto kept = fromKept(dataPath_, [](const CompactDatabase& database) { return tagNames(database); }))
        return std::move(*kept);
    return tagNames(readMembers(dataPath_, {"mark_all"}));
}

QStringList TagStore::tagsCreatingFile() const {
    if (auto kept = fromKept(dataPath_, [](const CompactDatabase& database) { return tagNames(database); }))
        return std::move(*kept);
    return tagNames(readOrCreateDatabase(dataPath_, {"mark_all"}));
}

NameList TagStore::recordedFiles() const {
    if (auto kept = fromKept(dataPath_, [](const CompactDatabase& database) {
            return recordedFileNameList(database);
        }))
        return std::move(*kept);
    return recordedFileNamesOfFile(dataPath_);
}

std::optional<QStringList> TagStore::tagsOfFile(const QString& fileName) const {
    if (auto kept = fromKept(dataPath_, [&](const CompactDatabase& database) {
            return fileTags(database, fileName);
        }))
        return std::move(*kept);
    return fileTags(readWithFileEntries(dataPath_, {"file"}, {fileName}), fileName);
}

TagsWithFiles TagStore::tagsWithFiles(const QStringList& fileNames) const {
    if (auto kept = fromKept(dataPath_, [&](const CompactDatabase& database) {
            return tagsAndFileTags(database, fileNames);
        }))
        return std::move(*kept);
    return tagsAndFileTags(readWithFileEntries(dataPath_, {"mark_all", "file"}, fileNames),
                           fileNames);
}

QStringList TagStore::filesWithAllTags(const QStringList& tags) const {
    if (auto kept = fromKept(dataPath_, [&](const CompactDatabase& database) {
            return ::filesWithAllTags(database, tags);
        }))
        return std::move(*kept);
    return filesWithAllTagsOfFile(dataPath_, tags);
}

QStringList TagStore::findFiles(const TagQuery& query) const {
    if (auto kept = fromKept(dataPath_, [&](const CompactDatabase& database) {
            return filesMatching(database, query);
        }))
        return std::move(*kept);
    if (query.excluded.isEmpty() && (!query.any || query.included.size() < 2))
        return filesWithAllTags(query.included);
    return filesMatching(readMembers(dataPath_, {"file"}), query);
}

QHash<QString, int> TagStore::filesPerTag() const {
    if (auto kept = fromKept(dataPath_, [](const CompactDatabase& database) {
            return ::filesPerTag(database);
        }))
        return std::move(*kept);
    return ::filesPerTag(readMembers(dataPath_, {"file"}));
}

FolderSplit TagStore::listFolder(const QString& folder,
                                 const std::function<void(int entryCount)>& listed) const {
    std::shared_ptr<NameList> entries = listFolderEntries(folder);
    listed(static_cast<int>(entries->size()));
    if (auto kept = fromKept(dataPath_, [&](const CompactDatabase& database) {
            return splitFolder(database, entries);
        }))
        return std::move(*kept);
    return splitFolderFromFile(dataPath_, std::move(*entries));
}

TagRefusals TagStore::undefinedTags(const QStringList& names) const {
    if (auto kept = fromKept(dataPath_, [&](const CompactDatabase& database) {
            return refusedTags(database, names);
        }))
        return std::move(*kept);
    return refusedTags(readMembers(dataPath_, {"mark_all"}), names);
}

std::vector<DataProblem> TagStore::problems() const {
    // Repeated member names are gone from the parsed database: the text
    // tells, the very text parsed, read once.
    QByteArray text;
    const Database database = JsonData::read_file(dataPath_, &text);
    std::vector<DataProblem> problems = findDuplicateMembers(text);
    for (DataProblem& problem : checkDatabase(database))
        problems.push_back(std::move(problem));
    return problems;
}

bool TagStore::changeIfMissing(const std::function<bool(Database&)>& change) {
    if (whenMissing_ != WhenMissing::CreateEmpty || !nothingAt(dataPath_))
        return false;
    Database database = boost::json::parse(kEmptyDatabaseText);
    if (change(database))
        JsonData::write_database(dataPath_, database);
    return true;
}

std::uint64_t TagStore::recording(const std::function<QString()>& label,
                                  const std::function<void()>& write, const HeldText* written,
                                  const std::optional<HeldText>* seenBefore) {
    if (!keptHistory().on) {
        write();
        return 0;
    }
    if (!seenBefore)
        awaitHistoryOf(dataPath_);
    const std::optional<HeldText> before = seenBefore ? *seenBefore : heldTextOf(dataPath_);
    std::uint64_t change = 0;
    const auto keep = [&] {
        std::optional<HeldText> after;
        try {
            // Read, not seen in place: another program may write in this
            // very file later, and the step must keep what this change left.
            after = written ? *written : bytesOf(dataPath_);
        } catch (const StoreError&) {
            // The change stands; it is only not kept to undo.
        }
        if (!before || !after)
            return;
        {
            const QMutexLocker hold(&keptHistory().mutex);
            change = keptHistory().histories[dataPath_].recorded(label(), *before, *after);
        }
        if (change)
            tellHistoryChanged();
    };
    writeThen(write, keep);
    return change;
}

std::optional<std::uint64_t>
TagStore::changeInMemory(const std::function<QString()>& label,
                         const std::function<bool(CompactDatabase&)>& change, bool backUp) {
    KeptDatabase* const kept = KeptDatabase::of(dataPath_);
    if (!kept)
        return std::nullopt;
    std::uint64_t recorded = 0;
    const auto write = [&](const CompactDatabase& database) {
        if (keptHistory().on)
            awaitHistoryOf(dataPath_);
        const std::optional<HeldText> before = heldTextOf(dataPath_);
        // The backup is written while the text is made and written: each
        // takes about as long. The file is replaced once the backup is on the
        // disk; a backup that fails fails the change before that.
        std::future<PendingBackup> backup;
        PendingBackup backedUp;
        if (backUp && before)
            backup = std::async(std::launch::async, [&] {
                return keepBackupOf(dataPath_, before->bytes, before->release);
            });
        // The whole text, made on several threads straight into the new
        // file's pages: no block of its size to find and copy from, which at
        // a large file is most of a change. Kept to undo, seen where it is.
        const WrittenTextLayout layout(database, textThreads());
        WrittenBytes written;
        HeldText text;
        // The file is only ever replaced, by this program and the command
        // line alike, so the bytes seen there stay what this change wrote.
        const auto seeWritten = [&] {
            text = {QByteArray::fromRawData(written.data, int(written.size)), written.owner,
                    written.release};
        };
        recorded = recording(
            label,
            [&] {
                try {
                    JsonData::write_filled(
                        dataPath_, layout.size(), [&](char* at) { layout.writeInto(at); },
                        [&] {
                            if (backup.valid())
                                backedUp = backup.get();
                        },
                        &written);
                } catch (const StoreError&) {
                    seeWritten(); // in place all the same when only the folder's flush failed
                    throw;
                }
                seeWritten();
            },
            &text, &before);
        backedUp.keep();
    };
    if (kept->change(change, write) == KeptDatabase::Change::NotKept)
        return std::nullopt;
    return recorded;
}

std::uint64_t TagStore::changeEntries(const QString& label, const QStringList& fileNames,
                                      const EitherChange& change) {
    const DataFileLock lock(dataPath_);
    if (const auto made = changeInMemory([&] { return label; }, [&](CompactDatabase& database) {
            return changeWithDerivedLists(database, fileNames, change.kept);
        }))
        return *made;
    const std::uint64_t kept = recording([&] { return label; }, [&] {
        // The search window lists a file by name as soon as it has tags: what
        // the folder window's save would add for these files goes in this write.
        if (!changeIfMissing([&](Database& database) {
                return changeWithDerivedLists(database, fileNames, change.parsed);
            }))
            changeFileEntries(dataPath_, fileNames, change.parsed, true, DerivedLists::Extended);
    });
    return kept;
}

std::uint64_t TagStore::changeTags(const std::function<QString()>& label,
                                   const EitherChange& change, const InTextTagChange& inText,
                                   const std::function<bool()>& needsBackup) {
    const DataFileLock lock(dataPath_);
    // Asked of the database kept in memory at once. Of the file, it would be
    // a read of its own: a change made in the text tells instead, from what
    // it reads anyway, and only the change of the whole database asks.
    std::optional<bool> backUp;
    if (KeptDatabase::of(dataPath_)) {
        backUp = needsBackup && needsBackup();
        if (const auto made = changeInMemory(label, change.kept, *backUp))
            return *made;
    }
    // The backup is written on a thread of its own while the change is made
    // and written; the file is replaced once the backup is on the disk, and a
    // backup that fails fails the change before that.
    std::future<PendingBackup> backup;
    bool backupStarted = false;
    PendingBackup made;
    const auto startBackup = [&] {
        if (backupStarted)
            return;
        backupStarted = true;
        backup = std::async(std::launch::async, [&] { return keepBackup(dataPath_); });
    };
    const auto backedUp = [&] {
        if (backup.valid())
            made = backup.get();
    };
    if (backUp && *backUp)
        startBackup();
    const auto whole = [&] {
        if (!backUp)
            backUp = needsBackup && needsBackup();
        if (*backUp)
            startBackup();
        changeWholeDataFile(dataPath_, change.parsed, backedUp);
    };
    const std::uint64_t written = recording(label, [&] {
        if (!changeIfMissing(change.parsed))
            inText(whole, startBackup, backedUp);
    });
    // A change that wrote nothing still tells of a backup that failed.
    backedUp();
    made.keep();
    return written;
}

std::vector<AddTagResult> TagStore::addTags(const QStringList& names) {
    std::vector<AddTagResult> results;
    changeTags(
        [&] {
            return names.size() == 1 ? QStringLiteral("添加标签") + quoted(names.front())
                                     : QStringLiteral("添加 %1 个标签").arg(names.size());
        },
        eitherWay([&](auto& database) {
            results = ::addTags(database, names);
            for (const AddTagResult result : results)
                if (result != AddTagResult::Added)
                    return false;
            return true;
        }),
        [&](const std::function<void()>& whole, const std::function<void()>&,
            const std::function<void()>&) { addTagsInText(dataPath_, names, &results, whole); });
    return results;
}

TagRefusals TagStore::deleteTags(const QStringList& names) {
    TagRefusals refused;
    // No tag to delete is no change: nothing is written, nor dropped.
    if (names.isEmpty())
        return refused;
    changeTags(
        [&] {
            return names.size() == 1 ? QStringLiteral("删除标签") + quoted(names.front())
                                     : QStringLiteral("删除 %1 个标签").arg(names.size());
        },
        eitherWay([&](auto& database) {
            refused = refusedTags(database, names);
            if (!refused.empty())
                return false;
            QSet<QString> deleted;
            for (const QString& name : names)
                if (!deleted.contains(name)) {
                    deleteTag(database, name);
                    deleted.insert(name);
                }
            return true;
        }),
        [&](const std::function<void()>& whole, const std::function<void()>& backUp,
            const std::function<void()>& beforeReplace) {
            deleteTagsInText(dataPath_, names, &refused, whole, backUp, beforeReplace);
        },
        [&] {
            // Only a deletion that will be made is backed up.
            return QFileInfo::exists(dataPath_) && undefinedTags(names).empty();
        });
    return refused;
}

RenameTagResult TagStore::renameTag(const QString& oldName, const QString& newName) {
    RenameTagResult result = RenameTagResult::Unchanged;
    changeTags(
        [&] {
            return QStringLiteral("把标签%1%2%3")
                .arg(quoted(oldName),
                     result == RenameTagResult::Merged ? QStringLiteral("合并到")
                                                       : QStringLiteral("改名为"),
                     quoted(newName));
        },
        eitherWay([&](auto& database) {
            result = ::renameTag(database, oldName, newName);
            return result == RenameTagResult::Renamed || result == RenameTagResult::Merged;
        }),
        [&](const std::function<void()>& whole, const std::function<void()>& backUp,
            const std::function<void()>& beforeReplace) {
            renameTagInText(dataPath_, oldName, newName, &result, whole, backUp, beforeReplace);
        },
        [&] {
            // A rename onto a tag there already merges the two: backed up.
            if (oldName == newName || newName.isEmpty() || newName.contains(QLatin1Char(' ')) ||
                !QFileInfo::exists(dataPath_))
                return false;
            const QStringList known = tags();
            return known.contains(oldName) && known.contains(newName);
        });
    return result;
}
TagRefusals TagStore::setFileTags(const QString& fileName, const QStringList& tags) {
    TagRefusals refused;
    changeEntries(QStringLiteral("设置%1的标签").arg(quoted(fileName)), {fileName},
                  eitherWay([&](auto& database) {
        refused = refusedTags(database, tags);
        QSet<QString> chosen;
        for (const QString& tag : tags)
            if (!tag.isEmpty() && chosen.contains(tag))
                refused.push_back({TagRefusal::Reason::Repeated, tag});
            else
                chosen.insert(tag);
        if (!refused.empty())
            return false;
        ::setFileTags(database, fileName, tags);
        return true;
    }));
    return refused;
}

namespace {

template <class Db>
int changeTag(TagChange change, Db& database, const QString& tag, const QStringList& fileNames) {
    return change == TagChange::Add ? addTagToFiles(database, tag, fileNames)
                                    : removeTagFromFiles(database, tag, fileNames);
}

} // namespace

namespace {

// What a window shows after a change of files' tags: the tags, and each
// file's list as stored, in the order of the names.
template <class Db>
void showAsStored(FilesTagEdit& edit, const Db& database, const QStringList& fileNames) {
    edit.tags = tagNames(database);
    edit.stored.clear();
    for (const QString& fileName : fileNames)
        edit.stored.append(fileTags(database, fileName).value_or(QStringList()));
}

// The one rule of every change of files' tags, the windows' and the command
// line's: a tag is given only when it is defined; one that is not (deleted
// by another window or program meanwhile) can still be taken from the files
// that carry it, and is refused when none does.
template <class Db>
TagRefusals refusedChange(TagChange change, const Db& database, const QString& tag,
                          const QStringList& fileNames) {
    TagRefusals refused = refusedTags(database, {tag});
    if (change == TagChange::Remove && !refused.empty() &&
        refused.front().reason == TagRefusal::Reason::Unknown &&
        std::any_of(fileNames.begin(), fileNames.end(), [&](const QString& fileName) {
            return fileTags(database, fileName).value_or(QStringList()).contains(tag);
        }))
        refused.clear();
    return refused;
}

} // namespace

TagRefusals TagStore::tagFiles(TagChange change, const QString& tag, const QStringList& fileNames) {
    return changeTagOfFiles(change, tag, fileNames, false).refused;
}

FilesTagEdit TagStore::editTagOfFiles(TagChange change, const QString& tag,
                                      const QStringList& fileNames) {
    return changeTagOfFiles(change, tag, fileNames, true);
}

FilesTagEdit TagStore::changeTagOfFiles(TagChange change, const QString& tag,
                                        const QStringList& fileNames, bool withView) {
    FilesTagEdit edit;
    const QString label = change == TagChange::Add
                              ? QStringLiteral("给%1添加标签%2").arg(filesNamed(fileNames), quoted(tag))
                              : QStringLiteral("从%1移除标签%2").arg(filesNamed(fileNames), quoted(tag));
    edit.change = changeEntries(label, fileNames, eitherWay([&](auto& database) {
        edit.refused = refusedChange(change, database, tag, fileNames);
        // Nothing to write when refused, or when every file already was as asked.
        const bool changed =
            edit.refused.empty() && changeTag(change, database, tag, fileNames) > 0;
        if (withView)
            showAsStored(edit, database, fileNames);
        return changed;
    }));
    return edit;
}

DefinedTagEdit TagStore::defineTagForFiles(const QString& tag, const QStringList& fileNames) {
    DefinedTagEdit defined;
    FilesTagEdit& edit = defined.edit;
    const QString label =
        QStringLiteral("新建标签%1并给%2").arg(quoted(tag), filesNamed(fileNames));
    // The tags change too: the whole database, with what the folder save
    // would add for these files.
    const auto change = [&](auto& database) {
        return changeWithDerivedLists(database, fileNames, [&](auto& changed) {
            defined.definition = ::addTag(changed, tag);
            const bool made = defined.definition == AddTagResult::Added;
            if (made)
                addTagToFiles(changed, tag, fileNames);
            showAsStored(edit, changed, fileNames);
            return made;
        });
    };
    edit.change = changeTags([&] { return label; }, eitherWay(change),
                             [](const std::function<void()>& whole, const std::function<void()>&,
                                const std::function<void()>&) { whole(); });
    return defined;
}

void TagStore::keepBetweenCalls() const {
    if (!fastPathsOn())
        return;
    // Loaded now, off the caller's thread: the first look finds it ready.
    KeptDatabase::keepFor(dataPath_).loadSoon();
    watchForOutsideChanges(dataPath_);
}

void TagStore::updateDerivedLists() {
    const DataFileLock lock(dataPath_);
    const auto label = [] { return QStringLiteral("保存文件列表"); };
    // Nothing is written when nothing is added, whichever way serves.
    if (changeInMemory(label,
                       [](CompactDatabase& database) { return ::updateDerivedLists(database); }))
        return;
    recording(label, [&] {
        if (!changeIfMissing([](Database& database) {
                ::updateDerivedLists(database);
                return true;
            }))
            updateDerivedListsOfFile(dataPath_);
    });
}

std::vector<BackupEntry> TagStore::backups() const {
    std::vector<BackupEntry> entries;
    for (const BackupInfo& backup : listBackups(dataPath_))
        entries.push_back({backup.name,
                           backup.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           backup.size, backup.tags, backup.files});
    return entries;
}

QString TagStore::restoreBackup(const QString& name) {
    const DataFileLock lock(dataPath_);
    // Only the one restored is read.
    const QStringList names = backupNames(dataPath_);
    const auto chosen = name.isEmpty() ? names.begin() : std::find(names.begin(), names.end(), name);
    if (chosen == names.end())
        throw StoreError(StoreError::Kind::NotFound,
                         name.isEmpty()
                             ? QStringLiteral("%1 中没有备份。")
                                   .arg(QDir::toNativeSeparators(backupsFolderFor(dataPath_)))
                             : QStringLiteral("没有名为 %1 的备份。").arg(name),
                         name.isEmpty() ? QStringLiteral("there is no backup")
                                        : QStringLiteral("there is no backup named %1").arg(name));
    // The copy is read and checked whole before anything changes.
    const QString path = QDir(backupsFolderFor(dataPath_)).filePath(*chosen);
    QByteArray text;
    requireDatabaseShape(path, JsonData::read_file(path, &text));
    PendingBackup current = keepBackup(dataPath_);
    recording([&] { return QStringLiteral("恢复备份 ") + *chosen; },
              [&] { JsonData::write_file(dataPath_, text.toStdString()); });
    current.keep();
    loadKeptAgain(dataPath_);
    return *chosen;
}

void TagStore::keepHistory() const {
    keptHistory().on = true;
}

void TagStore::awaitHistory() const {
    awaitHistoryOf(dataPath_);
}

void TagStore::watchHistory(std::function<void()> changed) const {
    const QMutexLocker hold(&keptHistory().mutex);
    keptHistory().changed = std::move(changed);
}

UndoState TagStore::undoState() const {
    const QMutexLocker hold(&keptHistory().mutex);
    UndoState state;
    const auto kept = keptHistory().histories.find(dataPath_);
    if (kept == keptHistory().histories.end())
        return state;
    if (const ChangeHistory::Step* step = kept->second.nextUndo())
        state.undo = step->label;
    if (const ChangeHistory::Step* step = kept->second.nextRedo())
        state.redo = step->label;
    return state;
}

QString TagStore::undo() {
    const DataFileLock lock(dataPath_);
    return move(true, 1);
}

QString TagStore::redo() {
    const DataFileLock lock(dataPath_);
    return move(false, 1);
}

int TagStore::undoChanges(const std::vector<std::uint64_t>& changes) {
    const DataFileLock lock(dataPath_);
    const std::unordered_set<std::uint64_t> asked(changes.begin(), changes.end());
    std::vector<std::uint64_t> kept;
    {
        const QMutexLocker hold(&keptHistory().mutex);
        kept = keptHistory().histories[dataPath_].undoSerials();
    }
    std::size_t count = 0;
    for (const std::uint64_t change : kept)
        count += asked.count(change);
    if (count == 0)
        return 0;
    // They must be the newest: an undo of them would take a later one along.
    for (std::size_t i = kept.size() - count; i < kept.size(); ++i)
        if (!asked.count(kept[i]))
            throw StoreError(StoreError::Kind::ChangedSince,
                             QStringLiteral("在这些更改之后，数据又被别的窗口改过；为免丢失那些更改，没有撤销。"),
                             QStringLiteral("another change came after them; nothing was undone"));
    move(true, count);
    return int(count);
}

// Under the lock.
QString TagStore::move(bool back, std::size_t count) {
    const std::optional<HeldText> current = heldTextOf(dataPath_);
    std::optional<ChangeHistory::Move> planned;
    QString label;
    {
        const QMutexLocker hold(&keptHistory().mutex);
        const ChangeHistory& history = keptHistory().histories[dataPath_];
        const ChangeHistory::Step* next = back ? history.nextUndo() : history.nextRedo();
        if (!next)
            throw StoreError(StoreError::Kind::NotFound,
                             back ? QStringLiteral("没有可以撤销的更改。")
                                  : QStringLiteral("没有可以重做的更改。"),
                             back ? QStringLiteral("there is nothing to undo")
                                  : QStringLiteral("there is nothing to redo"));
        label = next->label;
        if (current)
            planned = back ? history.undoing(count, *current) : history.redoing(*current);
    }
    if (!planned)
        throw StoreError(
            StoreError::Kind::ChangedSince,
            QStringLiteral("数据文件 %1 在“%2”之后又被更改过（可能是命令行或其他程序），"
                           "为免丢失那些更改，没有%3。")
                .arg(QDir::toNativeSeparators(dataPath_), label,
                     back ? QStringLiteral("撤销") : QStringLiteral("重做")),
            QStringLiteral("%1 has changed since; nothing was written")
                .arg(QDir::toNativeSeparators(dataPath_)));
    const auto made = [&] {
        {
            const QMutexLocker hold(&keptHistory().mutex);
            keptHistory().histories[dataPath_].made(std::move(*planned));
        }
        loadKeptAgain(dataPath_);
        tellHistoryChanged();
    };
    const QByteArray& text = planned->text;
    writeThen(
        [&] {
            JsonData::write_pieces(dataPath_, [&](const PieceSink& put) {
                return put(std::string_view(text.constData(), std::size_t(text.size())));
            });
        },
        made);
    return label;
}

DataFileState TagStore::checkDataFile() const {
    // The kept database holds only a file of the program's own shape: its
    // load, under way from the first window on, is the check too.
    if (fromKept(dataPath_, [](const CompactDatabase&) { return true; }))
        return DataFileState::Readable;
    return ::checkDataFile(dataPath_);
}

QString TagStore::replaceWithEmptyDatabase(const QDateTime& when) const {
    QString aside;
    ::replaceWithEmptyDatabase(dataPath_, when, &aside);
    return aside;
}

void TagStore::recordPlaces(const QStringList& names, const QString& folder) const {
    ::recordPlaces(dataPath_, names, folder);
}

void TagStore::recordPlaces(NameViews names, const QString& folder) const {
    recordPlacesUtf8(dataPath_, std::move(names), folder);
}

QStringList TagStore::knownFolders(const QString& name) const {
    return ::knownFolders(dataPath_, name);
}

QList<QStringList> TagStore::knownFolders(const QStringList& names) const {
    return knownFoldersOf(dataPath_, names);
}

std::shared_ptr<const KnownPlaces> TagStore::knownPlaces() const {
    return allKnownPlaces(dataPath_);
}

QStringList TagStore::knownPaths(const QStringList& names) const {
    return ::knownPaths(dataPath_, names);
}
