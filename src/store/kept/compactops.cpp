/*
 * Answers queries about files and tags, and makes the changes to them, on a CompactDatabase. Names
 * are turned into text numbers first, by `find` where an unknown name just means no match and by
 * `intern` where it is to be stored; lists are then compared as numbers, and QStrings are made
 * only for results. `file`, which maps a file to its tags, is what the tag changes on files edit,
 * while `mark` and `file_all` are filled from it by addDerived. So after setFileTags,
 * addTagToFiles or addTags, those two lag behind until updateDerivedLists or updateDerivedListsOf
 * has run.
 */
#include "compactops.h"

#include "onthreads.h"
#include "operations.h"
#include "storeerror.h"

#include <QSet>
#include <algorithm>

namespace {

// Adds each name the table lacks, so this is for names about to be stored; a mere look uses
// `find`. Order and repeats of `names` are kept.
std::vector<TextId> idsOf(TextTable& texts, const QStringList& names) {
    std::vector<TextId> ids;
    ids.reserve(std::size_t(names.size()));
    for (const QString& name : names) {
        // A named local, because the string_view points into its bytes and they must live until
        // intern returns.
        const QByteArray utf8 = name.toUtf8();
        ids.push_back(texts.intern(std::string_view(utf8.constData(), std::size_t(utf8.size()))));
    }
    return ids;
}

TextId idOf(TextTable& texts, const QString& name) {
    return idsOf(texts, {name}).front();
}

QStringList textsOf(const TextTable& texts, IdSpan ids) {
    QStringList out;
    out.reserve(int(ids.size()));
    for (const TextId id : ids)
        out.append(texts.qtext(id));
    return out;
}

// A view, not a copy: it is good only until `ids` grows.
IdSpan spanOf(const IdArray& ids) {
    return {ids.data(), ids.size()};
}

// The files of `file` whose lists `wanted` takes, in stored order.
template <class Wanted> QStringList filesWhere(const CompactDatabase& database, const Wanted& wanted) {
    QStringList results;
    for (std::size_t place = 0; place < database.file.size(); ++place)
        if (wanted(database.file.listAt(place)))
            results.append(database.texts.qtext(database.file.keyAt(place)));
    return results;
}

} // namespace

QStringList tagNames(const CompactDatabase& database) {
    return textsOf(database.texts, spanOf(database.markAll));
}

NameList recordedFileNameList(const CompactDatabase& database) {
    // Its room first: a million names grown by doubling would be copied
    // about twice over, into blocks that are each new to the process.
    std::size_t bytes = 0;
    for (const TextId id : database.fileAll)
        bytes += database.texts.text(id).size();
    NameList names;
    names.bytes.reserve(bytes);
    names.ends.reserve(database.fileAll.size());
    for (const TextId id : database.fileAll)
        names.append(database.texts.text(id));
    return names;
}

// None for a file that has no member in `file`; an empty list for one that is there without tags.
std::optional<QStringList> fileTags(const CompactDatabase& database, const QString& fileName) {
    const auto place = database.file.placeOf(database.texts.find(fileName));
    if (!place)
        return std::nullopt;
    return textsOf(database.texts, database.file.listAt(*place));
}

QStringList filesWithAllTags(const CompactDatabase& database, const QStringList& chosenTags) {
    std::vector<TextId> chosen;
    for (const QString& tag : chosenTags) {
        const std::optional<TextId> id = database.texts.find(tag);
        if (!id)
            return {}; // a tag that no list holds
        chosen.push_back(*id);
    }
    // With no tag chosen, all_of over nothing is true and every file is returned.
    return filesWhere(database, [&](IdSpan tags) {
        return std::all_of(chosen.begin(), chosen.end(), [&](TextId id) { return tags.holds(id); });
    });
}

QStringList filesMatching(const CompactDatabase& database, const TagQuery& query) {
    // A tag that is no text of the database is carried by none.
    const auto known = [&](const QStringList& tags) {
        // An unknown tag stays as an empty optional instead of being dropped: a query for all of
        // two tags, one of them unknown, must find no file, and without its entry the other tag
        // alone would decide.
        std::vector<std::optional<TextId>> ids;
        for (const QString& tag : tags)
            ids.push_back(database.texts.find(tag));
        return ids;
    };
    const std::vector<std::optional<TextId>> included = known(query.included);
    const std::vector<std::optional<TextId>> excluded = known(query.excluded);
    // With nothing included, every file passes the first test and only the excluded tags matter.
    return filesWhere(database, [&](IdSpan tags) {
        const auto carries = [&](const std::optional<TextId>& id) { return id && tags.holds(*id); };
        const bool wanted =
            included.empty() ||
            (query.any ? std::any_of(included.begin(), included.end(), carries)
                       : std::all_of(included.begin(), included.end(), carries));
        return wanted && std::none_of(excluded.begin(), excluded.end(), carries);
    });
}

// Counts in a vector indexed by text number, so the pass over the files hashes no strings; only
// tags that occur get a QString at the end.
QHash<QString, int> filesPerTag(const CompactDatabase& database) {
    std::vector<int> counts(database.texts.size(), 0);
    for (std::size_t place = 0; place < database.file.size(); ++place) {
        // A tag counts once a file, at its first occurrence: in the list 4, 9, 4 the search for
        // the last 4 stops at index 0, not 2, so it adds nothing.
        const IdSpan tags = database.file.listAt(place);
        for (std::size_t i = 0; i < tags.size(); ++i)
            if (std::find(tags.begin(), tags.begin() + i, tags[i]) == tags.begin() + i)
                ++counts[tags[i]];
    }
    QHash<QString, int> result;
    for (std::size_t id = 0; id < counts.size(); ++id)
        if (counts[id] > 0)
            result.insert(database.texts.qtext(TextId(id)), counts[id]);
    return result;
}

FolderSplit splitFolder(const CompactDatabase& database, std::shared_ptr<const NameList> entries) {
    // The keys are handed over as views into the table's own bytes, so no name is copied here and
    // the table must not grow during the call.
    return splitFolderByKeys(
        database.file.size(),
        [&](std::size_t place) { return database.texts.text(database.file.keyAt(place)); },
        std::move(entries));
}

// --- changes ---

namespace {

// `mark` again from `mark_all`: an empty list for each tag, in tag order.
void rebuildMark(CompactDatabase& database) {
    // The lists of the old tags are emptied too, not only those of new ones; addDerived fills them
    // again from `file`. A tag that stands twice in `mark_all` gets one member, since add refuses
    // a key it already has.
    database.mark.clear();
    for (const TextId tag : database.markAll)
        database.mark.add(tag);
}

} // namespace

AddTagResult addTag(CompactDatabase& database, const QString& name) {
    return addTags(database, {name}).front();
}

// All or nothing: a single refused name leaves the database as it was, and the results tell which
// one it was.
std::vector<AddTagResult> addTags(CompactDatabase& database, const QStringList& names) {
    QSet<QString> known;
    for (const QString& tag : tagNames(database))
        known.insert(tag);
    const std::vector<AddTagResult> results = judgeNewTags(names, [&](int i) {
        if (known.contains(names[i]))
            return false;
        // An accepted name counts as known at once, so the same name later in the batch is taken
        // for a duplicate.
        known.insert(names[i]);
        return true;
    });
    for (const AddTagResult result : results)
        if (result != AddTagResult::Added)
            return results;
    for (const TextId id : idsOf(database.texts, names))
        database.markAll.push_back(id);
    rebuildMark(database);
    return results;
}

RenameTagResult renameTag(CompactDatabase& database, const QString& oldName,
                          const QString& newName) {
    if (newName.isEmpty())
        return RenameTagResult::Empty;
    if (newName.contains(QLatin1Char(' ')))
        return RenameTagResult::HasSpace;
    // Only looked up: a rename that is turned down adds no text to the table. This comes before
    // the test for equal names, so an unlisted tag renamed to itself is Unknown, not Unchanged.
    const std::optional<TextId> from = database.texts.find(oldName);
    IdArray& tags = database.markAll;
    const auto oldAt = from ? std::find(tags.begin(), tags.end(), *from) : tags.end();
    if (oldAt == tags.end())
        return RenameTagResult::Unknown;
    if (oldName == newName)
        return RenameTagResult::Unchanged;
    // Adds to the table but not to `mark_all`, so `oldAt` stays valid across it.
    const TextId to = idOf(database.texts, newName);
    const bool merge = std::find(tags.begin(), tags.end(), to) != tags.end();
    if (merge)
        tags.erase(tags.begin() + (oldAt - tags.begin()));
    else
        *oldAt = to;

    if (const std::optional<std::size_t> oldFiles = database.mark.placeOf(*from)) {
        // A plain rename keeps the member's place and its list of files; only its key changes.
        if (!merge) {
            database.mark.renameKeys([&](TextId key) { return key == *from ? to : key; });
        } else {
            if (const std::optional<std::size_t> newFiles = database.mark.placeOf(to)) {
                // A copy, since setList may rewrite the pool the spans point into. The new tag's
                // files come first, then those only the old one had: 1, 2 and 2, 3 join to 1, 2,
                // 3.
                std::vector<TextId> joined(database.mark.listAt(*newFiles).begin(),
                                           database.mark.listAt(*newFiles).end());
                for (const TextId file : database.mark.listAt(*oldFiles))
                    if (std::find(joined.begin(), joined.end(), file) == joined.end())
                        joined.push_back(file);
                database.mark.setList(*newFiles, joined);
            }
            database.mark.eraseIf(
                [&](std::size_t place) { return database.mark.keyAt(place) == *from; });
        }
    }

    // The rule of operations.h: in a list that holds either name, the new one
    // stands once, at its own first place or else at the old one's first.
    std::vector<TextId> list;
    for (std::size_t place = 0; place < database.file.size(); ++place) {
        const IdSpan held = database.file.listAt(place);
        const TextId* firstNew = std::find(held.begin(), held.end(), to);
        const TextId* first = firstNew != held.end() ? firstNew
                                                     : std::find(held.begin(), held.end(), *from);
        if (first == held.end())
            continue;
        // With old = 1 and new = 2, the list 5, 1, 7, 2 keeps index 3 and becomes 5, 7, 2, while
        // 5, 1, 7 keeps index 1 and becomes 5, 2, 7.
        const std::size_t keep = std::size_t(first - held.begin());
        list.clear();
        for (std::size_t i = 0; i < held.size(); ++i) {
            const bool either = held[i] == *from || held[i] == to;
            if (either && i != keep)
                continue;
            list.push_back(either ? to : held[i]);
        }
        // `held` must not be used after this, as setList may move the pool; the next round takes a
        // fresh span.
        database.file.setList(place, list);
    }
    return merge ? RenameTagResult::Merged : RenameTagResult::Renamed;
}

void deleteTag(CompactDatabase& database, const QString& name) {
    const std::optional<TextId> tag = database.texts.find(name);
    IdArray& tags = database.markAll;
    const auto listed = tag ? std::find(tags.begin(), tags.end(), *tag) : tags.end();
    if (listed == tags.end())
        throw StoreError(StoreError::Kind::NotFound,
                         QStringLiteral("标签“%1”不在标签列表中。").arg(name));
    tags.erase(listed);
    if (!database.mark.placeOf(*tag))
        throw StoreError(StoreError::Kind::NotFound,
                         QStringLiteral("标签“%1”不在“mark”中。").arg(name));
    // eraseIf moves members only to places it has already passed, so keyAt(place) still reads the
    // member being asked about.
    database.mark.eraseIf([&](std::size_t place) { return database.mark.keyAt(place) == *tag; });

    std::vector<TextId> list;
    for (std::size_t place = 0; place < database.file.size(); ++place) {
        const IdSpan held = database.file.listAt(place);
        const TextId* found = std::find(held.begin(), held.end(), *tag);
        if (found == held.end())
            continue;
        list.assign(held.begin(), found);
        list.insert(list.end(), found + 1, held.end());
        database.file.setList(place, list);
    }
    // Done after the loop, so that places stay fixed while it runs. Every file with an empty list
    // goes, including one that was empty before this tag was deleted.
    database.file.eraseIf([&](std::size_t place) { return database.file.listAt(place).empty(); });
}

// Replaces the whole list, or adds the file last when it is new. An empty `tags` leaves the file
// in place with an empty list.
void setFileTags(CompactDatabase& database, const QString& fileName, const QStringList& tags) {
    const std::vector<TextId> list = idsOf(database.texts, tags);
    const TextId key = idOf(database.texts, fileName);
    if (const std::optional<std::size_t> place = database.file.placeOf(key))
        database.file.setList(*place, list);
    else
        database.file.add(key, list);
}

// Returns how many files gained the tag. A name given twice counts once, because the second time
// its list already holds the tag.
int addTagToFiles(CompactDatabase& database, const QString& tag, const QStringList& fileNames) {
    const TextId id = idOf(database.texts, tag);
    int changed = 0;
    for (const TextId key : idsOf(database.texts, fileNames)) {
        const std::optional<std::size_t> place = database.file.placeOf(key);
        if (!place) {
            database.file.add(key, {id});
        } else {
            if (database.file.listAt(*place).holds(id))
                continue;
            database.file.append(*place, {id});
        }
        ++changed;
    }
    return changed;
}

// Looks names up without adding them, so unknown tags and files change nothing. A file that loses
// its last tag stays, with an empty list, unlike in deleteTag.
int removeTagFromFiles(CompactDatabase& database, const QString& tag,
                       const QStringList& fileNames) {
    const std::optional<TextId> id = database.texts.find(tag);
    if (!id)
        return 0;
    int changed = 0;
    std::vector<TextId> list;
    for (const QString& fileName : fileNames) {
        const auto place = database.file.placeOf(database.texts.find(fileName));
        if (!place)
            continue;
        const IdSpan held = database.file.listAt(*place);
        list.clear();
        std::copy_if(held.begin(), held.end(), std::back_inserter(list),
                     [&](TextId element) { return element != *id; });
        // Nothing was filtered out, so the file did not carry the tag: it is neither rewritten nor
        // counted.
        if (list.size() == held.size())
            continue;
        database.file.setList(*place, list);
        ++changed;
    }
    return changed;
}

namespace {

// The derived lists brought up to date for the files at `places` of `file`
// (in order, each once): each that `file_all` lacks is appended to it, and
// each to the list of `mark` of every tag of its own that `mark` has, when
// that list lacks it, in the order of `file`. True when anything was added.
bool addDerived(CompactDatabase& database, const std::vector<std::size_t>& places,
                std::size_t filesPerThread = kDerivedFilesPerThread) {
    // Every file of a large database (the folder window's save) is a pass
    // over millions of lists: it is shared out, files in runs and tags in
    // runs, and put together in order.
    const unsigned threads = threadsFor(places.size(), filesPerThread, 8);
    const ListMap& files = database.file;
    // Stays right to the end: below, the members of `mark` get longer lists, but none is added or
    // removed.
    const std::size_t tagCount = database.mark.size();

    // Of each tag, the files here that carry it, in order: found by each
    // thread for a run of the files, and joined run after run.
    const std::size_t runLength = (places.size() + threads - 1) / std::max(1u, threads);
    // Indexed by run, then by tag's place in `mark`. Each run writes only its own element and the
    // database is only read meanwhile, so no lock is needed.
    std::vector<std::vector<std::vector<std::size_t>>> found(threads);
    onThreads(threads, threads, [&](std::size_t run) {
        std::vector<std::vector<std::size_t>>& carriers = found[run];
        carriers.resize(tagCount);
        const std::size_t end = std::min(places.size(), (run + 1) * runLength);
        for (std::size_t i = run * runLength; i < end; ++i)
            for (const TextId tag : files.listAt(places[i]))
                if (const std::optional<std::size_t> list = database.mark.placeOf(tag)) {
                    std::vector<std::size_t>& carrying = carriers[*list];
                    // A tag repeated within one file's list would record the file twice. Looking
                    // at the last entry is enough, because a run finishes one file before the
                    // next.
                    if (carrying.empty() || carrying.back() != places[i])
                        carrying.push_back(places[i]);
                }
    });

    // Those of `among` (places of `file`) that `names` does not name, with
    // `named` (one flag a file, all clear) to mark them in.
    const auto unnamed = [&](const std::vector<std::size_t>& among, IdSpan names,
                             std::vector<bool>& named) {
        // Flags instead of a search for each file keep this linear. Names without a member in
        // `file` have no flag and are passed over.
        for (const TextId name : names)
            if (const std::optional<std::size_t> place = files.placeOf(name))
                named[*place] = true;
        std::vector<TextId> lacking;
        for (const std::size_t place : among)
            if (!named[place])
                lacking.push_back(files.keyAt(place));
        // Clears just the flags set above, so `named` is ready for the next tag without a sweep
        // over every file.
        for (const TextId name : names)
            if (const std::optional<std::size_t> place = files.placeOf(name))
                named[*place] = false;
        return lacking;
    };

    std::vector<std::vector<TextId>> lacking(tagCount);
    const std::size_t tagsPerRun = (tagCount + threads - 1) / std::max(1u, threads);
    onThreads(threads, threads, [&](std::size_t run) {
        // One for each thread: vector<bool> packs its flags into shared words, so threads writing
        // to a common one would disturb each other.
        std::vector<bool> named(files.size());
        std::vector<std::size_t> carriers;
        const std::size_t end = std::min(tagCount, (run + 1) * tagsPerRun);
        for (std::size_t tag = run * tagsPerRun; tag < end; ++tag) {
            carriers.clear();
            // Runs are joined in order, so the carriers stand in the order of `file`, whatever the
            // number of threads.
            for (const std::vector<std::vector<std::size_t>>& inRun : found)
                carriers.insert(carriers.end(), inRun[tag].begin(), inRun[tag].end());
            if (!carriers.empty())
                lacking[tag] = unnamed(carriers, database.mark.listAt(tag), named);
        }
    });

    std::vector<bool> named(files.size());
    bool gained = false;
    // unnamed returns its own vector before the loop starts, so the span over `fileAll` is no
    // longer in use when push_back may move that array.
    for (const TextId name : unnamed(places, spanOf(database.fileAll), named)) {
        database.fileAll.push_back(name);
        gained = true;
    }
    // Appended only now, on one thread: append may move the pool that listAt was reading in the
    // threads above.
    for (std::size_t tag = 0; tag < tagCount; ++tag) {
        gained = gained || !lacking[tag].empty();
        database.mark.append(tag, lacking[tag]);
    }
    return gained;
}

} // namespace

// Goes over every file. It only adds what is lacking: a name in `mark` or `file_all` that `file`
// no longer bears out is left there.
bool updateDerivedLists(CompactDatabase& database, std::size_t filesPerThread) {
    std::vector<std::size_t> places(database.file.size());
    for (std::size_t place = 0; place < places.size(); ++place)
        places[place] = place;
    return addDerived(database, places, filesPerThread);
}

void updateDerivedListsOf(CompactDatabase& database, const QStringList& fileNames) {
    std::vector<std::size_t> places;
    for (const QString& fileName : fileNames)
        if (const auto place = database.file.placeOf(database.texts.find(fileName)))
            places.push_back(*place);
    // addDerived needs the places in order and each once. A file given twice and missing from
    // `file_all` would otherwise be appended there twice.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    if (!places.empty())
        addDerived(database, places);
}

// `fileNames` must name every file whose list `change` extends, since only those are brought up to
// date. When `change` returns false the derived lists are left alone.
bool changeWithDerivedLists(CompactDatabase& database, const QStringList& fileNames,
                            const std::function<bool(CompactDatabase&)>& change) {
    if (!change(database))
        return false;
    // Places are looked up after the change, which may have added files or moved them.
    updateDerivedListsOf(database, fileNames);
    return true;
}
