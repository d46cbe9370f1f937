/*
 * Gives typed access to the members of the parsed JSON, throwing a BadShape StoreError at the
 * first one that is absent or of another type. The checks stand in the const overloads; the
 * mutable ones call those, so both fail alike. `list` and `map` go through `member`, and that
 * through `root`, so the top-level value is checked again on each call. The last two functions
 * copy texts between the JSON's UTF-8 and Qt's strings.
 */
#include "dbaccess.h"

#include <algorithm>

#include "storeerror.h"

namespace dbaccess {

namespace {
[[noreturn]] void missing(const char* key, const char* kind) {
    throw StoreError(StoreError::Kind::BadShape,
                     QStringLiteral("data.json 中没有%1“%2”。")
                         .arg(QString::fromUtf8(kind), QString::fromLatin1(key)));
}
} // namespace

const boost::json::object& root(const Database& database) {
    if (!database.is_object())
        throw StoreError(StoreError::Kind::BadShape,
                         QStringLiteral("data.json 的内容不是 JSON 对象。"));
    return database.get_object();
}

boost::json::object& root(Database& database) {
    // The cast only gives back the write access the caller came with: `database` was passed in
    // non-const.
    return const_cast<boost::json::object&>(root(static_cast<const Database&>(database)));
}

namespace {
// The member `key` of the top-level object, which must be of `kind`.
const boost::json::value& member(const Database& database, const char* key, boost::json::kind kind,
                                 const char* kindName) {
    // `if_contains` gives null for an absent key, so nothing is added to the object by looking. A
    // key holding the wrong kind ends the same way: `map` on a member that is `[]` throws as if it
    // were absent.
    const auto* value = root(database).if_contains(key);
    if (!value || value->kind() != kind)
        missing(key, kindName);
    return *value;
}
} // namespace

const boost::json::array& list(const Database& database, const char* key) {
    return member(database, key, boost::json::kind::array, "列表").get_array();
}

boost::json::array& list(Database& database, const char* key) {
    return const_cast<boost::json::array&>(list(static_cast<const Database&>(database), key));
}

const boost::json::object& map(const Database& database, const char* key) {
    return member(database, key, boost::json::kind::object, "对象").get_object();
}

boost::json::object& map(Database& database, const char* key) {
    return const_cast<boost::json::object&>(map(static_cast<const Database&>(database), key));
}

boost::json::string_view text(const boost::json::value& value, const char* where) {
    if (!value.is_string())
        throw StoreError(
            StoreError::Kind::BadShape,
            QStringLiteral("data.json 的“%1”中有不是文本的元素。").arg(QString::fromLatin1(where)));
    // The view points into `value`'s own string, so it must not outlive that string or a change to
    // it.
    return value.get_string();
}

const boost::json::array& fileTagList(const boost::json::value& tags, std::string_view fileName) {
    const boost::json::array* list = tags.if_array();
    // An empty list passes, as `all_of` holds for no elements; a value that is no array leaves
    // `list` null and is never scanned.
    const bool texts = list && std::all_of(list->begin(), list->end(), [](const auto& element) {
                           return element.is_string();
                       });
    if (!texts)
        throw StoreError(StoreError::Kind::BadShape,
                         QStringLiteral("data.json 的“file”中，文件“%1”对应的不是由文本组成的列表。")
                             .arg(textOfUtf8(fileName.data(), int(fileName.size()))),
                         QStringLiteral("in \"file\", the tags of \"%1\" are not a list of texts "
                                        "(see quorvel-cli check)")
                             .arg(textOfUtf8(fileName.data(), int(fileName.size()))));
    return *list;
}

boost::json::array& fileTagList(boost::json::value& tags, std::string_view fileName) {
    // Called for its throw alone; past it, `tags` is known to be an array.
    fileTagList(static_cast<const boost::json::value&>(tags), fileName);
    return tags.get_array();
}

QStringList toStringList(const boost::json::array& array, const char* where) {
    QStringList texts;
    texts.reserve(static_cast<int>(array.size()));
    for (const auto& element : array)
        texts.append(toQString(text(element, where)));
    return texts;
}

boost::json::array toArray(const QStringList& texts, boost::json::storage_ptr storage) {
    boost::json::array array(std::move(storage));
    array.reserve(texts.size());
    for (const QString& text : texts) {
        const QByteArray utf8 = text.toUtf8();
        // The element takes its own copy of the bytes in the array's storage, as `utf8` is gone
        // after this turn of the loop.
        array.emplace_back(boost::json::string_view(utf8.constData(), utf8.size()));
    }
    return array;
}

} // namespace dbaccess
