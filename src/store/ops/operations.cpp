/*
 * Reads and changes a tag database of four linked parts: mark_all lists the tags, file_all the
 * file names, `file` maps a file name to its tags, and mark maps a tag to its files. Adding,
 * removing or setting the tags of files writes to `file`; the derived-list updates then append to
 * file_all and mark the names these lack, in the order of `file`. Those updates check the tag
 * lists they need before they write. Searches and counts work from `file` alone. Tags and file
 * names are compared as UTF-8 bytes.
 */
#include "operations.h"

#include "dbaccess.h"
#include "derivedgains.h"
#include "jsondata.h"
#include "nameindex.h"
#include "storeerror.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Names = std::unordered_set<std::string_view>;

using dbaccess::jsonView;
using dbaccess::view;

// The keys of an object, in order, as views into it.
NameViews keysOf(const boost::json::object& object) {
    NameViews keys;
    keys.reserve(object.size());
    for (const auto& member : object)
        keys.push_back(view(member.key()));
    return keys;
}

// Whether a file's tag list holds `tag`.
bool holds(const boost::json::array& tags, const std::string& tag) {
    for (const auto& held : tags)
        if (held.is_string() && view(held.get_string()) == tag)
            return true;
    return false;
}

// The UTF-8 forms of a list of texts; they own the bytes that views point at.
std::vector<std::string> utf8Of(const QStringList& texts) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const QString& text : texts)
        out.push_back(text.toStdString());
    return out;
}

} // namespace

AddTagResult addTag(Database& database, const QString& name) {
    return addTags(database, {name}).front();
}

// All names go in or none: for a new `a` followed by `b c` the results are Added and HasSpace, and
// mark_all stays as it was. Added is therefore true of the database only when every result says
// so.
std::vector<AddTagResult> addTags(Database& database, const QStringList& names) {
    boost::json::array& tags = dbaccess::list(database, "mark_all");
    const std::vector<std::string> utf8 = utf8Of(names);
    Names known;
    known.reserve(tags.size() + utf8.size());
    for (const auto& tag : tags)
        if (tag.is_string())
            known.insert(view(tag.get_string()));

    // insert() both asks and enters, so of a new name given twice the first is Added and the
    // second Exists. The views in `known` point into `tags` and `utf8`, so the array must not grow
    // before this is done.
    const std::vector<AddTagResult> results = judgeNewTags(
        names, [&](int i) { return known.insert(utf8[static_cast<std::size_t>(i)]).second; });
    for (const AddTagResult result : results)
        if (result != AddTagResult::Added)
            return results;
    tags.reserve(tags.size() + utf8.size());
    for (const auto& name : utf8)
        tags.emplace_back(jsonView(name));
    JsonData::sort_data(database);
    return results;
}

// Gives one result per name, at the name's own place, which lets addTag take the first. `enters`
// is called in order, and only for a name that is not empty and has no space, so it may keep state
// between calls and a malformed name never gets into the caller's set.
std::vector<AddTagResult> judgeNewTags(const QStringList& names,
                                       const std::function<bool(int i)>& enters) {
    std::vector<AddTagResult> results;
    results.reserve(static_cast<std::size_t>(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].isEmpty())
            results.push_back(AddTagResult::Empty);
        else if (names[i].contains(QLatin1Char(' ')))
            results.push_back(AddTagResult::HasSpace);
        else
            results.push_back(enters(i) ? AddTagResult::Added : AddTagResult::Exists);
    }
    return results;
}

QStringList tagNames(const Database& database) {
    return dbaccess::toStringList(dbaccess::list(database, "mark_all"), "mark_all");
}

QStringList recordedFileNames(const Database& database) {
    return dbaccess::toStringList(dbaccess::list(database, "file_all"), "file_all");
}

NameList recordedFileNameList(const Database& database) {
    NameList names;
    for (const boost::json::value& name : dbaccess::list(database, "file_all"))
        names.append(view(dbaccess::text(name, "file_all")));
    return names;
}

std::optional<QStringList> fileTags(const Database& database, const QString& fileName) {
    const std::string key = fileName.toStdString();
    const auto* tags = dbaccess::map(database, "file").if_contains(jsonView(key));
    if (!tags)
        return std::nullopt;
    return dbaccess::toStringList(dbaccess::fileTagList(*tags, key), "file");
}

void setFileTags(Database& database, const QString& fileName, const QStringList& tags) {
    boost::json::object& files = dbaccess::map(database, "file");
    const std::string key = fileName.toStdString();
    // The list is given the database's storage because Boost.JSON moves an array in constant time
    // only between equal storages, and copies it otherwise.
    boost::json::array list = dbaccess::toArray(tags, database.storage());
    // Looked up first: inserting would make room for one more member even
    // when the file is there, which can copy the whole map.
    if (boost::json::value* stored = files.if_contains(jsonView(key)))
        *stored = std::move(list);
    else
        files.emplace(jsonView(key), std::move(list));
}

namespace {
boost::json::array& tagListOf(boost::json::value& tags, const std::string& fileName) {
    return dbaccess::fileTagList(tags, fileName);
}

// Runs `change` on each named file's tags (null when the file has no entry)
// and counts the files it changed.
template <class Change>
int changeEachFile(Database& database, const QStringList& fileNames, Change change) {
    boost::json::object& files = dbaccess::map(database, "file");
    int changed = 0;
    for (const QString& fileName : fileNames) {
        const std::string key = fileName.toStdString();
        // The entry is looked up anew for each name, as `change` may insert into the map and so
        // move its members. A name given twice meets the work of its first turn, and the two
        // callers below do not count it again.
        if (change(files, key, files.if_contains(jsonView(key))))
            ++changed;
    }
    return changed;
}
} // namespace

// Writes to `file` only; file_all and mark follow when the derived lists are updated. With a
// carrying the tag and b without an entry, the names a, b, b return 1: a has it already, b gets an
// entry, and the second b then holds the tag.
int addTagToFiles(Database& database, const QString& tag, const QStringList& fileNames) {
    const std::string tagUtf8 = tag.toStdString();
    return changeEachFile(
        database, fileNames,
        [&](boost::json::object& files, const std::string& key, boost::json::value* tags) {
            if (!tags) {
                boost::json::array list(database.storage());
                list.emplace_back(jsonView(tagUtf8));
                files.emplace(jsonView(key), std::move(list));
                return true;
            }
            boost::json::array& list = tagListOf(*tags, key);
            if (holds(list, tagUtf8))
                return false;
            list.emplace_back(jsonView(tagUtf8));
            return true;
        });
}

// The entry stays even when its last tag goes, so the file remains a key of `file`. The
// derived-list updates only append names, so they take nothing out of mark afterwards.
int removeTagFromFiles(Database& database, const QString& tag, const QStringList& fileNames) {
    const std::string tagUtf8 = tag.toStdString();
    return changeEachFile(
        database, fileNames,
        [&](boost::json::object&, const std::string& key, boost::json::value* tags) {
            if (!tags)
                return false;
            boost::json::array& list = tagListOf(*tags, key);
            const auto kept = std::remove_if(list.begin(), list.end(), [&](const auto& held) {
                return held.is_string() && view(held.get_string()) == tagUtf8;
            });
            if (kept == list.end())
                return false;
            list.erase(kept, list.end());
            return true;
        });
}

namespace {

// The place in `mark` of a tag that a file carries; none when it is no key
// there, which the save passes over. A tag list that is no list fails.
std::optional<std::size_t> listPlaceIn(const boost::json::object& mark,
                                       const boost::json::value& tagValue) {
    const boost::json::string_view tag = dbaccess::text(tagValue, "file");
    const auto list = mark.find(tag);
    if (list == mark.end())
        return std::nullopt;
    if (!list->value().is_array())
        throw StoreError(StoreError::Kind::BadShape,
                         QStringLiteral("data.json 的“mark”中，标签“%1”对应的不是列表。")
                             .arg(dbaccess::toQString(tag)));
    // The place serves as an index into vectors as long as mark, so it holds only while mark gains
    // or loses no member; the callers append to its lists and leave its keys alone.
    return std::size_t(list - mark.begin());
}

// The folder window's save over every file of `file`.
bool updateDerivedListsOfAll(Database& database) {
    const boost::json::object& files = dbaccess::map(database, "file");
    boost::json::array& recorded = dbaccess::list(database, "file_all");
    boost::json::object& mark = dbaccess::map(database, "mark");

    // Files are known by their place in `file`.
    const std::size_t fileCount = files.size();
    const NameIndex fileIndex(keysOf(files));

    // The files that carry each tag of `mark`, in the order of `file`, each
    // once. Read first: a tag list that is no list fails before any change.
    std::vector<std::vector<std::uint32_t>> carriers(mark.size());
    std::uint32_t file = 0;
    for (const auto& member : files) {
        for (const auto& tagValue : dbaccess::fileTagList(member.value(), view(member.key())))
            if (const std::optional<std::size_t> list = listPlaceIn(mark, tagValue)) {
                std::vector<std::uint32_t>& carrying = carriers[*list];
                // A file's tags are read in one run, so a file already in the list is the last one
                // there: the file at place 3, tagged x twice, enters the carriers of x once.
                if (carrying.empty() || carrying.back() != file)
                    carrying.push_back(file);
            }
        ++file;
    }

    // An element that is no string has no place and is passed over. The guess is tried first: with
    // keys a, b, c, d and a list a, b, d, the guesses 0 and 1 hit, the guess 2 misses, and find()
    // gives 3.
    const auto placeOf = [&](const boost::json::value& name, std::size_t guess) {
        const boost::json::string* text = name.if_string();
        if (!text)
            return NameIndex::npos;
        if (fileIndex.firstAt(guess, view(*text)))
            return guess;
        return fileIndex.find(view(*text));
    };
    const auto namesOf = [](const boost::json::array& list) {
        return [&list](const auto& take) {
            for (const auto& name : list)
                take(name);
        };
    };

    const std::vector<bool> inRecorded = heldPlaces(fileCount, namesOf(recorded), placeOf);

    // What each tag list gains: its carriers that it does not name, in the
    // order of `file`.
    std::vector<std::vector<std::uint32_t>> gains(mark.size());
    // A tag with carriers has passed listPlaceIn, so get_array() finds a list. With carriers 1, 4,
    // 6 and a list naming the files at 1 and 6, the gain is 4: the guess 4 misses, the search
    // moves on to 6, and 4 stays unnamed.
    for (std::size_t place = 0; place < carriers.size(); ++place)
        if (!carriers[place].empty())
            gains[place] = unnamedCarriers(
                carriers[place], fileCount, namesOf(mark.begin()[place].value().get_array()),
                placeOf, [&](std::size_t at) { fileIndex.prefetchPlace(at); },
                [&](std::size_t at) { fileIndex.prefetchBytes(at); });

    const auto recordedLacks = [&](std::size_t i) { return !inRecorded[i]; };
    std::size_t lacking = 0;
    for (std::size_t i = 0; i < fileCount; ++i)
        lacking += recordedLacks(i) ? 1 : 0;
    recorded.reserve(recorded.size() + lacking);
    for (std::size_t i = 0; i < fileCount; ++i)
        if (recordedLacks(i))
            recorded.emplace_back(files.begin()[i].key());
    // Tells whether anything was appended: a second run over an unchanged `file` finds every name
    // in place and gives false.
    bool gained = lacking > 0;
    for (std::size_t place = 0; place < gains.size(); ++place) {
        if (gains[place].empty())
            continue;
        gained = true;
        boost::json::array& list = mark.begin()[place].value().get_array();
        list.reserve(list.size() + gains[place].size());
        for (const std::uint32_t file : gains[place])
            list.emplace_back(files.begin()[file].key());
    }
    return gained;
}

} // namespace

bool updateDerivedLists(Database& database) {
    // The save is of the whole database: its tags are a list too.
    dbaccess::list(database, "mark_all");
    return updateDerivedListsOfAll(database);
}

void updateDerivedListsOf(Database& database, const QStringList& fileNames) {
    const boost::json::object& files = dbaccess::map(database, "file");
    boost::json::array& recorded = dbaccess::list(database, "file_all");
    boost::json::object& mark = dbaccess::map(database, "mark");

    // The named files that are keys of `file`, by their place there: a few
    // files, looked up, so that the cost is one walk of the lists they may
    // join and not an index of every file.
    std::vector<std::size_t> places;
    for (const std::string& name : utf8Of(fileNames))
        if (const auto found = files.find(jsonView(name)); found != files.end())
            places.push_back(std::size_t(found - files.begin()));
    // Sorted so that names are appended in the order of `file`, not of the request, and once each:
    // with keys a, b, c the request c, a, c gives 2, 0, 2 and then 0, 2.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    if (places.empty())
        return;
    const auto keyAt = [&](std::size_t place) { return view(files.begin()[place].key()); };

    // The tags of `mark` each one carries, in the order of `file`. Read
    // first: a tag list that is no list fails before any change.
    std::vector<std::vector<std::size_t>> carriers(mark.size());
    for (const std::size_t place : places) {
        const auto& member = files.begin()[place];
        for (const auto& tagValue : dbaccess::fileTagList(member.value(), view(member.key())))
            if (const std::optional<std::size_t> list = listPlaceIn(mark, tagValue)) {
                std::vector<std::size_t>& carrying = carriers[*list];
                if (carrying.empty() || carrying.back() != place)
                    carrying.push_back(place);
            }
    }

    // Those of `among` that `list` does not name, in their order.
    const auto unnamed = [&](const std::vector<std::size_t>& among,
                             const boost::json::array& list) {
        // Built afresh for each list, as a name found in one says nothing of the next. Only the
        // few names in question are hashed, and the list, which may be long, is walked once.
        std::unordered_map<std::string_view, bool> named;
        for (const std::size_t place : among)
            named.emplace(keyAt(place), false);
        for (const auto& name : list)
            if (const boost::json::string* text = name.if_string())
                if (const auto found = named.find(view(*text)); found != named.end())
                    found->second = true;
        std::vector<std::size_t> lacking;
        for (const std::size_t place : among)
            if (!named[keyAt(place)])
                lacking.push_back(place);
        return lacking;
    };
    for (const std::size_t place : unnamed(places, recorded))
        recorded.emplace_back(files.begin()[place].key());
    for (std::size_t tag = 0; tag < carriers.size(); ++tag) {
        if (carriers[tag].empty())
            continue;
        // listPlaceIn found this member to be a list before it gave the tag a carrier, so
        // get_array() cannot fail halfway through the changes. unnamed() then reads the whole list
        // before the first name is appended to it.
        boost::json::array& list = mark.begin()[tag].value().get_array();
        for (const std::size_t place : unnamed(carriers[tag], list))
            list.emplace_back(files.begin()[place].key());
    }
}

bool changeWithDerivedLists(Database& database, const QStringList& fileNames,
                            const std::function<bool(Database&)>& change) {
    // The change must come first, since the derived lists are worked out from the tags it leaves
    // in `file`. When it returns false, they are not touched.
    if (!change(database))
        return false;
    updateDerivedListsOf(database, fileNames);
    return true;
}

namespace {

// The split, given the keys of `file` in stored order (a repeated key
// counts at its first place).
template <typename Keys>
FolderSplit splitByKeys(std::size_t keyCount, const Keys& keyAt,
                        std::shared_ptr<const NameList> entries) {
    // The index reads the names where `entries` keeps them. It stays good when the pointer moves
    // into the split at the end, since the list itself does not move.
    const NameIndex index(*entries);
    std::vector<bool> tagged(entries->size());
    FolderSplit split;
    // Keys b, x, a against entries a, c, b, b are found at 2, nowhere and 0, so the split's tagged
    // places are 2, 0, in the order of the keys. x is passed over, and a key met again finds its
    // mark already set.
    index.findEach(keyCount, keyAt, [&](std::size_t, std::size_t found) {
        if (found == NameIndex::npos || tagged[found])
            return;
        tagged[found] = true;
        split.tagged.push_back(static_cast<std::uint32_t>(found));
    });
    // Asks by first place, as only that one is marked: in the same example the second b, at 3,
    // leads to 2, which is tagged, so only c at 1 is untagged. A repeat of a tagged name is thus
    // in neither list.
    for (std::size_t i = 0; i < entries->size(); ++i)
        if (!tagged[index.first(i)])
            split.untagged.push_back(static_cast<std::uint32_t>(i));
    split.entries = std::move(entries);
    return split;
}

} // namespace

FolderSplit splitFolder(const Database& database, std::shared_ptr<const NameList> entries) {
    const boost::json::object& files = dbaccess::map(database, "file");
    return splitByKeys(
        files.size(), [&](std::size_t k) { return view(files.begin()[k].key()); },
        std::move(entries));
}

QStringList FolderSplit::names(const std::vector<std::uint32_t>& which) const {
    QStringList texts;
    texts.reserve(static_cast<int>(which.size()));
    for (const std::uint32_t i : which)
        texts.append(entries->text(i));
    return texts;
}

NameViews FolderSplit::views(const std::vector<std::uint32_t>& which) const {
    NameViews views;
    views.reserve(which.size());
    for (const std::uint32_t i : which)
        views.push_back(entries->at(i));
    return views;
}

// `keyAt` is asked twice for each position, once to hash the key and once to compare it, so it
// must give the same bytes both times. The views need to last for a single call only.
FolderSplit splitFolderByKeys(std::size_t count,
                              const std::function<std::string_view(std::size_t)>& keyAt,
                              std::shared_ptr<const NameList> entries) {
    return splitByKeys(count, keyAt, std::move(entries));
}

void deleteTag(Database& database, const QString& name) {
    JsonData::del_mark(name, database);
}

FolderSplit splitFolder(const Database& database, NameList entries) {
    return splitFolder(database, std::make_shared<const NameList>(std::move(entries)));
}

QStringList filesWithAllTags(const Database& database, const QStringList& chosenTags) {
    const boost::json::object& files = dbaccess::map(database, "file");
    std::vector<std::string> chosen = utf8Of(chosenTags);
    // A tag chosen twice is looked for once. With none chosen, all_of() is true for every file, so
    // the result is every key of `file`.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());

    QStringList results;
    for (const auto& member : files) {
        const boost::json::array& tags = dbaccess::fileTagList(member.value(), view(member.key()));
        const bool all = std::all_of(chosen.begin(), chosen.end(), [&](const std::string& wanted) {
            return holds(tags, wanted);
        });
        if (all)
            results.append(dbaccess::toQString(member.key()));
    }
    return results;
}

QStringList filesMatching(const Database& database, const TagQuery& query) {
    const boost::json::object& files = dbaccess::map(database, "file");
    const std::vector<std::string> included = utf8Of(query.included);
    const std::vector<std::string> excluded = utf8Of(query.excluded);
    QStringList results;
    for (const auto& member : files) {
        const boost::json::array& tags = dbaccess::fileTagList(member.value(), view(member.key()));
        const auto carries = [&](const std::string& tag) { return holds(tags, tag); };
        // No included tag means every file, which is said apart because any_of() over nothing is
        // false. An excluded tag outweighs the rest: with a or b included and c excluded, a file
        // with a is taken and one with a and c is not.
        const bool wanted =
            included.empty() ||
            (query.any ? std::any_of(included.begin(), included.end(), carries)
                       : std::all_of(included.begin(), included.end(), carries));
        if (wanted && std::none_of(excluded.begin(), excluded.end(), carries))
            results.append(dbaccess::toQString(member.key()));
    }
    return results;
}

QHash<QString, int> filesPerTag(const Database& database) {
    std::unordered_map<std::string_view, int> counts;
    std::vector<std::string_view> seen;
    for (const auto& member : dbaccess::map(database, "file")) {
        seen.clear();
        for (const boost::json::value& tag :
             dbaccess::fileTagList(member.value(), view(member.key())))
            if (tag.is_string()) {
                const std::string_view name = view(tag.get_string());
                // A tag counts once per file however often its list repeats it: the lists x, x, y
                // and x give 2 for x and 1 for y.
                if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
                    seen.push_back(name);
                    ++counts[name];
                }
            }
    }
    QHash<QString, int> result;
    result.reserve(int(counts.size()));
    for (const auto& [name, count] : counts)
        result.insert(QString::fromUtf8(name.data(), int(name.size())), count);
    return result;
}

namespace {

// The first string element equal to `text`, or end().
boost::json::array::iterator findText(boost::json::array& array, const std::string& text) {
    return std::find_if(array.begin(), array.end(), [&](const boost::json::value& element) {
        return element.is_string() && view(element.get_string()) == text;
    });
}

// A copy of `object` with the member `from` under the name `to`, in its place.
boost::json::object withKeyRenamed(boost::json::object& object, const std::string& from,
                                   const std::string& to) {
    // A key cannot be changed in place, so the object is built again in the same order and
    // storage. The values are moved out, not copied, which leaves `object` fit only to be
    // replaced, as renameTag does.
    boost::json::object renamed(object.storage());
    renamed.reserve(object.size());
    for (auto& member : object)
        renamed.emplace(view(member.key()) == from ? jsonView(to) : member.key(),
                        std::move(member.value()));
    return renamed;
}

} // namespace

// Carries the new name through mark_all, then mark, then the tags of the files. The results that
// leave the database alone are returned before the first write. When the new name is a tag
// already, the two become one.
RenameTagResult renameTag(Database& database, const QString& oldName, const QString& newName) {
    if (newName.isEmpty())
        return RenameTagResult::Empty;
    if (newName.contains(QLatin1Char(' ')))
        return RenameTagResult::HasSpace;
    const std::string from = oldName.toStdString();
    const std::string to = newName.toStdString();
    boost::json::array& tags = dbaccess::list(database, "mark_all");
    boost::json::object& mark = dbaccess::map(database, "mark");
    boost::json::object& files = dbaccess::map(database, "file");
    const auto oldAt = findText(tags, from);
    if (oldAt == tags.end())
        return RenameTagResult::Unknown;
    // Comes after the search, so an unknown tag is Unknown even under its own name, and before the
    // next search, which would find the tag itself and take the rename for a merge.
    if (from == to)
        return RenameTagResult::Unchanged;
    const bool merge = findText(tags, to) != tags.end();

    if (merge)
        tags.erase(oldAt);
    else
        *oldAt = jsonView(to);

    if (auto* oldFiles = mark.if_contains(jsonView(from))) {
        if (!merge) {
            mark = withKeyRenamed(mark, from, to);
        } else {
            // Files of the old list go behind those of the new one unless named there: 1, 2 into
            // 2, 3 gives 2, 3, 1. Pushing into the array adds no member to mark, so both pointers
            // hold until the old member is erased.
            auto* newFiles = mark.if_contains(jsonView(to));
            if (newFiles && newFiles->is_array() && oldFiles->is_array())
                for (const auto& file : oldFiles->get_array())
                    if (!file.is_string() ||
                        findText(newFiles->get_array(), std::string(view(file.get_string()))) ==
                            newFiles->get_array().end())
                        newFiles->get_array().push_back(file);
            dbaccess::eraseKeepingOrder(mark, [&](const boost::json::key_value_pair& member) {
                return view(member.key()) == from;
            });
        }
    }

    // The rule of operations.h: in a list that holds either name, the new one
    // stands once, at its own first place or else at the old one's first.
    for (auto& member : files) {
        boost::json::array& list = dbaccess::fileTagList(member.value(), view(member.key()));
        const auto firstNew = findText(list, to);
        const auto first = firstNew != list.end() ? firstNew : findText(list, from);
        if (first == list.end())
            continue;
        const std::size_t keep = static_cast<std::size_t>(first - list.begin());
        // Closes the gaps in one pass, with `kept` as the place to write, never past i. Renaming a
        // to b in the list a, x, b, a keeps place 2: the first a is dropped, x moves to 0, b to 1,
        // the last a is dropped, and the list is cut to x, b.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const boost::json::value& element = list[i];
            const bool either = element.is_string() && (view(element.get_string()) == from ||
                                                        view(element.get_string()) == to);
            if (either && i != keep)
                continue;
            if (either)
                list[kept++] = jsonView(to);
            else if (kept++ != i)
                list[kept - 1] = std::move(list[i]);
        }
        // Behind `kept` lie dropped or moved-out elements. As `kept` is at most the size, this
        // never adds nulls.
        list.resize(kept);
    }
    return merge ? RenameTagResult::Merged : RenameTagResult::Renamed;
}
