/*
 * Changes named entries of `file` by parsing and rewriting those alone, and turns to a change of
 * the whole database when the text, the callback or the derived lists do not allow it. The text is
 * laid out, a small database is built from it, the callback works on that, and the outcome is
 * checked before it becomes splices. Entry indexes tie the parsed values to their places in the
 * text, so text, layout and small database must describe the same bytes throughout. The callback
 * can run twice, so it must not count on effects of its first run.
 */
#include "entrychange.h"

#include "canonicaltext.h"
#include "datafilelock.h"
#include "dbaccess.h"
#include "derivedlists.h"
#include "jsondata.h"
#include "jsontext.h"
#include "nameindex.h"
#include "operations.h"
#include "storeerror.h"
#include "storelimits.h"
#include "wholetext.h"
#include "writtenitems.h"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace json = boost::json;

json::value parseWritten(std::string_view text) {
    return json::parse(json::string_view(text.data(), text.size()));
}

// A layout key is the text between the quotes, escapes included. Parsing it as a quoted string
// undoes them, so that a\"b becomes a"b, the name the callback looks for.
json::string nameOf(std::string_view written) {
    std::string quoted;
    quoted.reserve(written.size() + 2);
    quoted.append(1, '"').append(written).append(1, '"');
    return parseWritten(quoted).as_string();
}

// The database that `change` is given: `mark_all` and the named files'
// entries, with where those entries stand in the layout. It stays where it
// is made, since the index points into `wanted`.
struct Part {
    Part(std::string_view text, const CanonicalLayout& layout, const QStringList& names);
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    // Declared before `wantedIndex` because members are initialised in this order and the index is
    // built from views of these strings.
    std::vector<std::string> wanted; // the written names
    NameIndex wantedIndex;
    Database database;
    bool hasTags = false; // the text has mark_all
    // Indexes into layout.entries, ascending: entries[k] is the place of the k-th member of `file`
    // in `database`.
    std::vector<std::size_t> entries;
};

std::vector<std::string> writtenNames(const QStringList& names) {
    std::vector<std::string> written;
    written.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        written.push_back(writtenName(name.toStdString()));
    return written;
}

Part::Part(std::string_view text, const CanonicalLayout& layout, const QStringList& names)
    : wanted(writtenNames(names)), wantedIndex(NameViews(wanted.begin(), wanted.end())) {
    json::object top;
    for (const auto& member : layout.members)
        if (layout.key(member) == "mark_all") {
            hasTags = true;
            top.emplace("mark_all",
                        parseWritten(text.substr(member.value.begin,
                                                 member.value.end - member.value.begin)));
        }
    // A few names are compared as they stand, which is quicker than hashing
    // every entry's name; many are looked up.
    constexpr std::size_t kFew = 4;
    const auto isWanted = [&](std::string_view key) {
        if (wanted.size() <= kFew)
            return std::find(wanted.begin(), wanted.end(), key) != wanted.end();
        return wantedIndex.find(key) != NameIndex::npos;
    };
    json::object files;
    // Going through the text rather than the names gives stored order. With entries a, b, c and
    // the names c, a, `entries` becomes 0, 2 and `files` holds a, c. A name given twice still
    // yields one entry.
    for (std::size_t i = 0; i < layout.entries.size(); ++i) {
        const CanonicalLayout::Member& entry = layout.entries[i];
        if (!isWanted(layout.key(entry)))
            continue;
        entries.push_back(i);
        files.emplace(
            nameOf(layout.key(entry)),
            parseWritten(text.substr(entry.value.begin, entry.value.end - entry.value.begin)));
    }
    top.emplace("file", std::move(files));
    database = std::move(top);
}

// Whether the change kept to the named files' entries, adding only named
// files last.
bool keptToTheEntries(const Part& part, std::string_view text, const CanonicalLayout& layout) {
    const json::object* top = part.database.if_object();
    if (!top || top->contains("mark_all") != part.hasTags ||
        top->size() != (part.hasTags ? 2u : 1u))
        return false;
    for (const auto& member : layout.members)
        if (layout.key(member) == "mark_all") {
            const json::value* tags = top->if_contains("mark_all");
            // `mark_all` gets no splice of its own, so a change to it would be lost. Comparing its
            // serialised form with the text finds one.
            if (!tags || serialise(*tags) !=
                             text.substr(member.value.begin, member.value.end - member.value.begin))
                return false;
        }
    const json::value* filesValue = top->if_contains("file");
    if (!filesValue || !filesValue->is_object())
        return false;
    const json::object& files = filesValue->get_object();
    if (files.size() < part.entries.size())
        return false;
    // Compared by position, since the count alone would miss an entry removed while another was
    // added, or two that changed places. Either would put a value under the wrong name.
    for (std::size_t k = 0; k < part.entries.size(); ++k)
        if (writtenName(dbaccess::view(files.begin()[k].key())) !=
            layout.key(layout.entries[part.entries[k]]))
            return false;
    for (std::size_t k = part.entries.size(); k < files.size(); ++k) {
        const std::string written = writtenName(dbaccess::view(files.begin()[k].key()));
        if (part.wantedIndex.find(written) == NameIndex::npos)
            return false;
    }
    return true;
}

} // namespace

void changeFileEntries(const QString& dataPath, const QStringList& fileNames,
                       const std::function<bool(Database&)>& change, bool locked,
                       DerivedLists derived) {
    // Lives until the function returns, so reading, changing and writing, the whole change
    // included, happen under one lock.
    std::optional<DataFileLock> lock;
    if (!locked)
        lock.emplace(dataPath);
    const bool extended = derived == DerivedLists::Extended;
    const auto wholeChange = [&] {
        if (!extended)
            return changeWholeDataFile(dataPath, change);
        changeWholeDataFile(dataPath, [&](Database& database) {
            return changeWithDerivedLists(database, fileNames, change);
        });
    };

    std::optional<CanonicalLayout> layout;
    WholeText whole(dataPath);
    const std::string_view text = whole.text();
    if (!text.empty())
        layout = scanCanonical(text, "file", kDeepestScanned, extended ? "mark" : "");
    if (!layout || !layout->hasEntries)
        return wholeChange();

    Part part(text, *layout, fileNames);
    bool write = false;
    // Only StoreError leads to the second run; any other exception leaves the function before
    // anything is written.
    try {
        write = change(part.database);
    } catch (const StoreError&) {
        return wholeChange(); // which says so, if the whole database fails too
    }
    // Comes before the look at `write`: a callback that strayed outside its entries may have
    // decided on an incomplete database, so even its "nothing to write" is not taken.
    if (!keptToTheEntries(part, text, *layout))
        return wholeChange();
    if (!write)
        return;

    const json::object& files = part.database.get_object().at("file").get_object();
    std::vector<Splice> splices;
    if (extended) {
        // Needs `files` as the callback left them, new entries included.
        std::optional<std::vector<Splice>> derivedSplices = derivedListsSplices(*layout, files);
        if (!derivedSplices)
            return wholeChange();
        splices = std::move(*derivedSplices);
    }
    splices.reserve(splices.size() + part.entries.size() + 1);
    // Each named entry found in the text is made again, changed or not. With `entries` 0, 2, the
    // second value replaces the span of layout entry 2.
    for (std::size_t k = 0; k < part.entries.size(); ++k) {
        const CanonicalLayout::Span value = layout->entries[part.entries[k]].value;
        splices.push_back({value.begin, value.end, serialise(files.begin()[k].value())});
    }
    std::string added;
    // Whether `file` had no entries is passed on because the first member of an object has no
    // comma before it.
    WrittenItems addedItems(&added, layout->entries.empty());
    for (std::size_t k = part.entries.size(); k < files.size(); ++k)
        addedItems.member(writtenName(dbaccess::view(files.begin()[k].key())),
                          serialise(files.begin()[k].value()));
    // Begin and end are the same place, so this inserts before the closing of `file` and replaces
    // nothing.
    if (!added.empty())
        splices.push_back({layout->entriesClose, layout->entriesClose, std::move(added)});
    writeSpliced(whole, dataPath, std::move(splices), wholeChange);
}
