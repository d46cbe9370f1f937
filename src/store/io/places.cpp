#include "places.h"

#include "bigmemory.h"
#include "brokenlink.h"
#include "canonicaltext.h"
#include "datafilelock.h"
#include "dbaccess.h"
#include "filestamp.h"
#include "jsondata.h"
#include "jsontext.h"
#include "knownplaces.h"
#include "nameindex.h"
#include "namelist.h"
#include "storeerror.h"
#include "utf8.h"
#include "wholetext.h"
#include "writtenitems.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <boost/json.hpp>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using dbaccess::jsonView;
using dbaccess::toQString;

// How long pruning the record of folders where names are gone waits for
// another writer: a look-up only tidies up on the way, and tries again at
// the next one.
constexpr int kPruneLockWaitMs = 1000;

void moveAside(const QString& path) {
    if (!QFileInfo::exists(path))
        return;
    const QString aside = QFileInfo(path).dir().filePath(
        QStringLiteral("places-broken-%1.json")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))));
    QFile file(path);
    if (!file.rename(aside))
        throw StoreError(StoreError::Kind::WriteFailed,
                         QStringLiteral("无法把无法使用的 %1 改名为 %2：%3")
                             .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside),
                                  file.errorString()));
}

// The record, or an empty one; either lives in an arena, as a parsed data.json
// does, since a first listing adds tens of thousands of names. An unusable file
// is moved aside (only with the lock held, since that changes the folder),
// never written over.
boost::json::value readRecord(const QString& path, bool locked) {
    try {
        boost::json::value value = JsonData::read_file(path);
        if (value.is_object())
            return value;
    } catch (const StoreError& error) {
        if (error.kind() == StoreError::Kind::Missing)
            return boost::json::object(databaseStorage(0));
        // The record is behind the link, not broken: it is kept, and a
        // record to be made there is refused.
        if (error.kind() == StoreError::Kind::BrokenLink) {
            if (locked)
                throw;
            return boost::json::object(databaseStorage(0));
        }
    }
    if (locked)
        moveAside(path);
    return boost::json::object(databaseStorage(0));
}

// Puts `folder` first in `name`'s list; false when it was first already.
bool putFirst(boost::json::object& record, std::string_view name, const std::string& folder) {
    boost::json::value& slot = record[jsonView(name)];
    if (!slot.is_array())
        slot.emplace_array();
    boost::json::array& folders = slot.get_array();
    if (!folders.empty() && folders.front().is_string() && folders.front().get_string() == folder)
        return false;
    for (auto it = folders.begin(); it != folders.end();)
        it = it->is_string() && it->get_string() == folder ? folders.erase(it) : it + 1;
    folders.emplace(folders.begin(), jsonView(folder));
    if (folders.size() > static_cast<std::size_t>(kFoldersPerName))
        folders.resize(static_cast<std::size_t>(kFoldersPerName));
    return true;
}

// Records through a full read of the record: any form, any shape of value.
void recordInRecord(const QString& path, const NameViews& names, const std::string& folder) {
    boost::json::value recordValue = readRecord(path, true);
    boost::json::object& record = recordValue.get_object();
    std::size_t missing = 0;
    for (const std::string_view name : names)
        missing += record.contains(jsonView(name)) ? 0 : 1;
    // One growth up front, by what is new, rather than a rehash at every
    // doubling; names seen before (a folder listed again) need none.
    if (missing > 0)
        record.reserve(record.size() + missing);
    bool changed = false;
    for (const std::string_view name : names)
        changed = putFirst(record, name, folder) || changed;
    if (!changed)
        return;
    try {
        JsonData::write_database(path, recordValue);
    } catch (const StoreError& error) {
        // A record that cannot be written back as it was read (a number out
        // of range, nesting too deep) is as unusable as one that cannot be
        // read: it is moved aside, and the record starts again.
        if (error.kind() != StoreError::Kind::UnwritableNumber &&
            error.kind() != StoreError::Kind::TooDeep)
            throw;
        moveAside(path);
        boost::json::value fresh = boost::json::object(databaseStorage(0));
        for (const std::string_view name : names)
            putFirst(fresh.get_object(), name, folder);
        JsonData::write_database(path, fresh);
    }
}

// Whether `name` is written as it stands: printable ASCII, nothing escaped.
bool writtenAsItStands(std::string_view name) {
    for (const char c : name)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\')
            return false;
    return true;
}

// Hands each text of the list `value` to `take`, as written; false when the
// list holds anything but texts. A value that is no list at all holds none:
// the name's list starts anew, as the full read has it.
template <typename Take>
bool forEachWrittenText(const WrittenText& written, CanonicalLayout::Span value, const Take& take) {
    if (!written.isList(value))
        return true;
    bool onlyTexts = true;
    written.forEachElement(value, [&](CanonicalLayout::Span element) {
        if (!written.isString(element))
            onlyTexts = false;
        else if (onlyTexts)
            take(written.content(element));
    });
    return onlyTexts;
}

std::string writtenList(const std::vector<std::string_view>& texts) {
    std::string list = "[";
    WrittenItems items(&list);
    for (const std::string_view text : texts)
        items.text(text);
    return list + "]";
}

// The same record made in the text of places.json, when it is exactly in the
// written form and every list holds only texts: the lists that change are
// made again, new names are added last, and everything else is copied as it
// stands. A listing of tens of thousands of names then holds the text and
// an index, not the whole record parsed. False, with nothing done, when the
// text is not of that kind; `names` are taken when it gives true.
bool recordInText(const QString& path, NameViews& names, const std::string& folder,
                  bool& complete) {
    WholeText whole(path);
    std::string_view text = whole.text();
    if (text.empty() && !QFileInfo::exists(path))
        text = "{}"; // no record yet: an empty one
    std::optional<CanonicalLayout> layout;
    if (!text.empty())
        layout = scanCanonical(text, {}, 3);
    if (!layout)
        return false;
    const auto& members = layout->members;
    const WrittenText written(text);
    for (const auto& member : members)
        if (!forEachWrittenText(written, member.value, [](std::string_view) {}))
            return false;

    // The names as written, in place; most are written as they stand.
    std::deque<std::string> escaped;
    for (std::string_view& name : names)
        if (!writtenAsItStands(name)) {
            escaped.push_back(writtenName(name));
            name = escaped.back();
        }
    const NameIndex wanted(std::move(names));
    const std::string where = writtenName(folder);

    // The lists that change, in the record's order; then the names it lacks.
    std::vector<std::pair<std::size_t, std::string>> changedLists; // member, new list
    std::vector<bool> recorded(wanted.size());
    wanted.findEach(
        members.size(), [&](std::size_t m) { return layout->key(members[m]); },
        [&](std::size_t m, std::size_t i) {
            if (i == NameIndex::npos)
                return;
            recorded[i] = true;
            std::vector<std::string_view> kept{where};
            bool firstAlready = false;
            std::size_t position = 0;
            forEachWrittenText(written, members[m].value, [&](std::string_view other) {
                firstAlready = firstAlready || (position++ == 0 && other == where);
                if (other != where && kept.size() < static_cast<std::size_t>(kFoldersPerName))
                    kept.push_back(other);
            });
            if (!firstAlready)
                changedLists.emplace_back(m, writtenList(kept));
        });
    BigArray<std::size_t> added; // first places in `wanted`, in the given order
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted.first(i) == i && !recorded[i])
            added.push_back(i);
    if (changedLists.empty() && added.empty()) {
        complete = true;
        return true;
    }

    const std::size_t close = text.size() - 1; // the top level's closing brace
    // When the text did not stay intact, this time's record is not kept.
    writeMadeFrom(
        whole, path,
        [&](const PieceSink& putText) {
            std::size_t from = 0;
            for (const auto& [member, list] : changedLists) {
                const CanonicalLayout::Span value = layout->members[member].value;
                if (!putText(text.substr(from, value.begin - from)) || !putText(list))
                    return false;
                from = value.end;
            }
            if (!putText(text.substr(from, close - from)))
                return false;
            // New names go out some thousands at a time, not one write each.
            constexpr std::size_t kBatch = std::size_t(64) << 10;
            const std::string newList = writtenList({where});
            std::string batch;
            bool empty = layout->members.empty();
            for (const std::size_t i : added) {
                WrittenItems(&batch, empty).member(wanted.name(i), newList);
                empty = false;
                if (batch.size() >= kBatch) {
                    if (!putText(batch))
                        return false;
                    batch.clear();
                }
            }
            return putText(batch) && putText(text.substr(close));
        },
        [] {});
    // Not when the text was cut short meanwhile: then nothing was written.
    complete = whole.intact();
    return true;
}

// The last listing each record was brought up to date with, and the record
// as that left it: the same folder listed again with the same names (as
// after every change the folder window makes) finds nothing new while the
// record stays so, and is not looked through again.
struct LastRecorded {
    FileStamp record;
    std::string folder;
    std::uint64_t names = 0;
};

std::mutex lastRecordedMutex;
std::map<QString, LastRecorded>& lastRecorded() {
    static std::map<QString, LastRecorded> last;
    return last;
}

std::uint64_t fingerprintOf(const NameViews& names) {
    // FNV-1a over the names, each ended by a byte no UTF-8 holds.
    std::uint64_t hash = 14695981039346656037ull;
    const auto take = [&](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (const std::string_view name : names) {
        for (const char c : name)
            take(static_cast<unsigned char>(c));
        take(0xff);
    }
    return hash;
}

bool recordedAlready(const QString& path, const std::string& folder, std::uint64_t names) {
    const std::optional<FileStamp> now = fileStampOf(path);
    const std::lock_guard<std::mutex> hold(lastRecordedMutex);
    const auto last = lastRecorded().find(path);
    return now && last != lastRecorded().end() && last->second.record == *now &&
           last->second.folder == folder && last->second.names == names;
}

void rememberRecorded(const QString& path, const std::string& folder, std::uint64_t names) {
    const std::optional<FileStamp> now = fileStampOf(path);
    const std::lock_guard<std::mutex> hold(lastRecordedMutex);
    if (now)
        lastRecorded()[path] = {*now, folder, names};
    else
        lastRecorded().erase(path);
}

} // namespace

QString placesPathFor(const QString& dataPath) {
    return QFileInfo(dataPath).dir().filePath(QStringLiteral("places.json"));
}

void recordPlaces(const QString& dataPath, const QStringList& names, const QString& folder,
                  bool locked) {
    const NameList list = NameList::of(names);
    recordPlacesUtf8(dataPath, list.views(), folder, locked);
}

void recordPlacesUtf8(const QString& dataPath, NameViews names, const QString& folder,
                      bool locked) {
    if (names.empty() || folder.isEmpty())
        return;
    // It waits for another writer as a change of data.json does.
    std::optional<DataFileLock> lock;
    if (!locked)
        lock.emplace(dataPath);
    const QString path = placesPathFor(dataPath);
    refuseBrokenLink(path);
    const std::string where = QDir::cleanPath(folder).toStdString();
    const std::uint64_t fingerprint = fingerprintOf(names);
    if (recordedAlready(path, where, fingerprint))
        return;
    bool complete = false;
    if (!recordInText(path, names, where, complete)) {
        recordInRecord(path, names, where);
        complete = true;
    }
    if (complete)
        rememberRecorded(path, where, fingerprint);
}

namespace {

// The folders of `recorded` where `name` still exists, in order.
QStringList existingOf(const QString& name, const QStringList& recorded) {
    QStringList existing;
    for (const QString& where : recorded)
        if (QFileInfo::exists(QDir(where).filePath(name)))
            existing << where;
    return existing;
}

// The texts of one name's list.
QStringList recordedOf(const boost::json::value* list) {
    QStringList recorded;
    if (list && list->is_array())
        for (const auto& folder : list->get_array())
            if (folder.is_string())
                recorded << toQString(folder.get_string());
    return recorded;
}

// The folders of one name's list where the name still exists, in order.
QStringList existingFolders(const boost::json::value* list, const QString& name) {
    return existingOf(name, recordedOf(list));
}

// Hands `lookUpOne` every name of places.json with its list (or only the
// names written as in `only`), read in place when the text is exactly in the
// written form and every list holds only texts: a record of a million names
// is then never parsed whole. False when it is not, or changed while it was
// read.
template <typename LookUpOne>
bool namesInText(const QString& path, const std::unordered_set<std::string>* only,
                 const LookUpOne& lookUpOne) {
    WholeText whole(path);
    const std::string_view text = whole.text();
    if (text.empty())
        return false;
    const std::optional<CanonicalLayout> layout = scanCanonical(text, {}, 3);
    if (!layout)
        return false;
    const WrittenText written(text);
    for (const auto& member : layout->members)
        if (!forEachWrittenText(written, member.value, [](std::string_view) {}))
            return false;
    std::string name;
    std::string folder;
    for (const auto& member : layout->members) {
        // The written form is one for each text: a name is found as written.
        if (only && !only->count(std::string(layout->key(member))))
            continue;
        name.clear();
        appendWrittenText(layout->key(member), &name);
        const QString key = textOfUtf8(name.data(), int(name.size()));
        QStringList recorded;
        forEachWrittenText(written, member.value, [&](std::string_view each) {
            folder.clear();
            appendWrittenText(each, &folder);
            recorded << textOfUtf8(folder.data(), int(folder.size()));
        });
        lookUpOne(key, recorded, recorded.size());
    }
    return whole.intact();
}

} // namespace

namespace {

// Takes the names with folders where they are gone out of those folders' lists
// in the record as it is now: another writer may have recorded meanwhile.
void prune(const QString& dataPath, const QString& path, const QStringList& stale) {
    if (stale.isEmpty())
        return;
    try {
        DataFileLock lock(dataPath, kPruneLockWaitMs);
        boost::json::value latestValue = readRecord(path, true);
        boost::json::object& latest = latestValue.get_object();
        for (const QString& name : stale) {
            const std::string key = name.toStdString();
            const QStringList kept = existingFolders(latest.if_contains(jsonView(key)), name);
            if (kept.isEmpty()) {
                latest.erase(jsonView(key));
                continue;
            }
            boost::json::array folders;
            for (const QString& folder : kept)
                folders.emplace_back(jsonView(folder.toStdString()));
            latest[jsonView(key)] = std::move(folders);
        }
        JsonData::write_database(path, latestValue);
    } catch (const StoreError&) {
    }
}

// Hands `take` each name with the folders where it still exists, from one
// read of the record (every name of the record when `names` is null), then
// prunes the record of the rest.
void lookUp(const QString& dataPath, const QStringList* names,
            const std::function<void(const QString&, QStringList)>& take) {
    const QString path = placesPathFor(dataPath);
    QStringList stale; // names with folders where they are gone
    // `listSize`: every element of the name's list, texts or not.
    const auto lookUpOne = [&](const QString& name, const QStringList& recorded, int listSize) {
        QStringList found = existingOf(name, recorded);
        if (found.size() != listSize)
            stale << name;
        take(name, std::move(found));
    };
    const auto fromRecord = [&](const QString& name, const boost::json::value* list) {
        lookUpOne(name, recordedOf(list),
                  list && list->is_array() ? int(list->get_array().size()) : 0);
    };
    if (!names && namesInText(path, nullptr, lookUpOne)) {
        prune(dataPath, path, stale);
        return;
    }
    if (names) {
        // A few names of a large record: found in its text, not parsed.
        std::unordered_set<std::string> wanted;
        for (const QString& name : *names)
            wanted.insert(writtenName(name.toStdString()));
        QHash<QString, QStringList> inRecord;
        if (namesInText(path, &wanted, [&](const QString& name, const QStringList& recorded, int) {
                inRecord.insert(name, recorded);
            })) {
            for (const QString& name : *names) {
                const QStringList recorded = inRecord.value(name);
                lookUpOne(name, recorded, recorded.size());
            }
            prune(dataPath, path, stale);
            return;
        }
    }
    stale.clear();
    const boost::json::value recordValue = readRecord(path, false);
    const boost::json::object& record = recordValue.get_object();
    if (names) {
        for (const QString& name : *names)
            fromRecord(name, record.if_contains(jsonView(name.toStdString())));
    } else {
        for (const auto& entry : record)
            fromRecord(toQString(entry.key()), &entry.value());
    }
    prune(dataPath, path, stale);
}

} // namespace

QList<QStringList> knownFoldersOf(const QString& dataPath, const QStringList& names) {
    QList<QStringList> found;
    lookUp(dataPath, &names, [&](const QString&, QStringList folders) { found << folders; });
    return found;
}

std::shared_ptr<const KnownPlaces> allKnownPlaces(const QString& dataPath) {
    auto places = std::make_shared<KnownPlaces>();
    std::vector<std::string> folders;
    lookUp(dataPath, nullptr, [&](const QString& name, const QStringList& found) {
        if (found.isEmpty())
            return;
        folders.clear();
        for (const QString& folder : found)
            folders.push_back(folder.toStdString());
        places->add(name.toStdString(), folders);
    });
    places->sort();
    return places;
}

QStringList knownFolders(const QString& dataPath, const QString& name) {
    return knownFoldersOf(dataPath, {name}).first();
}

QStringList knownPaths(const QString& dataPath, const QStringList& names) {
    const QList<QStringList> folders = knownFoldersOf(dataPath, names);
    QStringList paths;
    for (int i = 0; i < names.size(); ++i)
        for (const QString& folder : folders.at(i))
            paths << QDir::toNativeSeparators(QDir(folder).filePath(names.at(i)));
    return paths;
}
