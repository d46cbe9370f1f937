#pragma once

// Checked access to the members of the database. A member that is missing or
// of another type than the system writes fails with a StoreError that names it.

#include "database.h"
#include "utf8.h"

#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <string_view>

namespace dbaccess {

boost::json::object& root(Database& database);
const boost::json::object& root(const Database& database);

// The list or map stored under `key` of the top-level object.
boost::json::array& list(Database& database, const char* key);
const boost::json::array& list(const Database& database, const char* key);
boost::json::object& map(Database& database, const char* key);
const boost::json::object& map(const Database& database, const char* key);

// A string element; `where` names its container in the error message.
boost::json::string_view text(const boost::json::value& value, const char* where);

// The same bytes seen as a standard string view, and the other way round.
inline std::string_view view(boost::json::string_view text) {
    return {text.data(), text.size()};
}
inline boost::json::string_view jsonView(std::string_view text) {
    return {text.data(), text.size()};
}

inline QString toQString(boost::json::string_view text) {
    return textOfUtf8(text.data(), static_cast<int>(text.size()));
}

// A file's list of tags in `file`: a list of texts, or else a StoreError
// (BadShape) naming the file. Every reader and change of a file's tags holds
// it to that, so that one odd entry gets one answer everywhere.
const boost::json::array& fileTagList(const boost::json::value& tags, std::string_view fileName);
boost::json::array& fileTagList(boost::json::value& tags, std::string_view fileName);

// The strings of a list of texts, in order.
QStringList toStringList(const boost::json::array& array, const char* where);
boost::json::array toArray(const QStringList& texts, boost::json::storage_ptr storage);

// Removes the members for which `drop` holds, keeping the order of the rest
// (boost::json::object::erase moves the last member into the gap).
template <class Predicate> void eraseKeepingOrder(boost::json::object& object, Predicate drop) {
    bool any = false;
    for (const auto& member : object)
        if (drop(member)) {
            any = true;
            break;
        }
    if (!any)
        return;
    boost::json::object kept(object.storage());
    kept.reserve(object.size());
    for (auto& member : object)
        if (!drop(member))
            kept.emplace(member.key(), std::move(member.value()));
    object = std::move(kept);
}

} // namespace dbaccess
