#include "places.h"

#include "bigmemory.h"
#include "datafilelock.h"
#include "dbaccess.h"
#include "jsondata.h"
#include "jsontext.h"
#include "storeerror.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

using dbaccess::jsonView;
using dbaccess::toQString;

// How long keeping the record waits for another writer: it only helps, so it
// never holds up the action that sees the files.
constexpr int kHelperLockWaitMs = 1000;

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
    }
    if (locked && QFileInfo::exists(path))
        QFile::rename(
            path, QFileInfo(path).dir().filePath(QStringLiteral("places-broken-%1.json")
                                                     .arg(QDateTime::currentDateTime().toString(
                                                         QStringLiteral("yyyyMMdd-HHmmss-zzz")))));
    return boost::json::object(databaseStorage(0));
}

// Puts `folder` first in `name`'s list; false when it was first already.
bool putFirst(boost::json::object& record, const std::string& name, const std::string& folder) {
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

} // namespace

QString placesPathFor(const QString& dataPath) {
    return QFileInfo(dataPath).dir().filePath(QStringLiteral("places.json"));
}

void recordPlaces(const QString& dataPath, const QStringList& names, const QString& folder,
                  bool locked) {
    if (names.isEmpty() || folder.isEmpty())
        return;
    try {
        std::optional<DataFileLock> lock;
        // A help, not the action itself: it waits only briefly for a writer.
        if (!locked)
            lock.emplace(dataPath, kHelperLockWaitMs);
        const QString path = placesPathFor(dataPath);
        boost::json::value recordValue = readRecord(path, true);
        boost::json::object& record = recordValue.get_object();
        const std::string where = QDir::cleanPath(folder).toStdString();
        std::vector<std::string> keys;
        keys.reserve(static_cast<std::size_t>(names.size()));
        std::size_t missing = 0;
        for (const QString& name : names) {
            keys.push_back(name.toStdString());
            missing += record.contains(jsonView(keys.back())) ? 0 : 1;
        }
        // One growth up front, by what is new, rather than a rehash at every
        // doubling; names seen before (a folder listed again) need none.
        if (missing > 0)
            record.reserve(record.size() + missing);
        bool changed = false;
        for (const std::string& key : keys)
            changed = putFirst(record, key, where) || changed;
        if (changed)
            JsonData::write_database(path, recordValue);
    } catch (const StoreError&) {
        // A record that cannot be kept leaves the action as it was.
    }
}

namespace {

// The folders of one name's list where the name still exists, in order.
QStringList existingFolders(const boost::json::value* list, const QString& name) {
    QStringList existing;
    if (!list || !list->is_array())
        return existing;
    for (const auto& folder : list->get_array())
        if (folder.is_string()) {
            const QString where = toQString(folder.get_string());
            if (QFileInfo::exists(QDir(where).filePath(name)))
                existing << where;
        }
    return existing;
}

} // namespace

QList<QStringList> knownFoldersOf(const QString& dataPath, const QStringList& names) {
    const QString path = placesPathFor(dataPath);
    const boost::json::value recordValue = readRecord(path, false);
    const boost::json::object& record = recordValue.get_object();
    QList<QStringList> found;
    QStringList stale; // names with folders where they are gone
    for (const QString& name : names) {
        const auto* list = record.if_contains(jsonView(name.toStdString()));
        found << existingFolders(list, name);
        if (list && list->is_array() && found.last().size() != int(list->get_array().size()))
            stale << name;
    }
    if (stale.isEmpty())
        return found;
    try {
        // Pruned on the record as it is now: another writer may have recorded meanwhile.
        // A tooltip or a double-click waits for this: as briefly as recording.
        DataFileLock lock(dataPath, kHelperLockWaitMs);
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
    return found;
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
