#include "derivedlists.h"

#include "bits.h"
#include "canonicaltext.h"
#include "datafilelock.h"
#include "dbaccess.h"
#include "derivedgains.h"
#include "jsondata.h"
#include "nameindex.h"
#include "operations.h"
#include "storelimits.h"
#include "wholetext.h"
#include "writtenitems.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Span = CanonicalLayout::Span;

// Names to add before a list's closing bracket.
struct Addition {
    std::size_t at = 0;               // the closing bracket
    bool empty = false;               // the list holds nothing yet
    std::vector<std::uint32_t> files; // places in `file`
};

// The names a list gains, as written before its closing bracket: after ", "
// unless the list held nothing.
template <typename NameAt>
std::string gainedNames(bool listEmpty, const std::vector<std::uint32_t>& gained,
                        const NameAt& nameAt) {
    std::string names;
    WrittenItems items(&names, listEmpty);
    for (const std::uint32_t file : gained)
        items.text(nameAt(file));
    return names;
}

// What updateDerivedLists adds, worked out on the names as written (each
// text has one written form, so equal texts are equal bytes). Nothing when a
// value is not what it expects: the full change then says what is wrong.
std::optional<std::vector<Addition>> derivedAdditions(std::string_view text,
                                                      const CanonicalLayout& layout) {
    const WrittenText written(text);
    std::optional<Span> tagsSpan, recordedSpan, markSpan;
    for (const auto& member : layout.members) {
        if (layout.key(member) == "mark_all")
            tagsSpan = member.value;
        else if (layout.key(member) == "file_all")
            recordedSpan = member.value;
        else if (layout.key(member) == "mark")
            markSpan = member.value;
    }
    if (!layout.hasEntries || !layout.entriesAreTextLists || !tagsSpan ||
        !written.isList(*tagsSpan) || !recordedSpan || !written.isList(*recordedSpan) ||
        !markSpan || !written.isObject(*markSpan))
        return std::nullopt;

    const std::vector<CanonicalLayout::Member>& files = layout.entries;
    const std::size_t fileCount = files.size();
    // The names of `file` differ from each other (the scan saw to that), and
    // the lists mostly follow `file`: the index for the names that stand
    // elsewhere is made when the first such name is met.
    std::optional<NameIndex> fileIndex;
    const auto findFile = [&](std::string_view name) {
        if (!fileIndex) {
            NameViews fileNames;
            fileNames.reserve(fileCount);
            for (const auto& entry : files)
                fileNames.push_back(layout.key(entry));
            fileIndex.emplace(std::move(fileNames));
        }
        return fileIndex->find(name);
    };

    NameViews tagNames;
    std::vector<Span> tagLists;
    written.forEachMember(*markSpan, [&](std::string_view name, Span list) {
        tagNames.push_back(name);
        tagLists.push_back(list);
    });
    const NameIndex markIndex(std::move(tagNames));

    // Lists written by this program name their files in the order of
    // `file`. Each list is followed with a cursor while `file` is walked in
    // order, so that both are read front to back, not looked up here and
    // there: a list whose every name the walk meets needs nothing more. Any
    // other list is worked out by unnamedCarriers below.
    struct Cursor {
        std::size_t at = WrittenText::npos; // where the list's next name stands
        std::vector<std::uint32_t> unnamed; // the carriers it did not name there
    };
    std::vector<Cursor> cursors(tagLists.size());
    for (std::size_t place = 0; place < tagLists.size(); ++place)
        if (written.isList(tagLists[place]))
            cursors[place].at = written.firstItem(tagLists[place]);
    const auto follow = [&](Cursor& cursor, std::uint32_t file) {
        if (cursor.at != WrittenText::npos && text[cursor.at] == '"') {
            const std::size_t end = written.stringEnd(cursor.at);
            if (written.content(Span{cursor.at, end}) == layout.key(files[file])) {
                cursor.at = written.nextItem(end);
                // A thousand lists are followed at once, each a little at a
                // time: the hardware looks ahead for only a few of them.
                prefetch(text.data() + end + 64);
                return;
            }
        }
        cursor.unnamed.push_back(file);
    };

    // Walks `file` in order, handing `carried(place, file)` each tag of
    // `mark` that a file carries, once per file.
    constexpr std::uint32_t kNone = UINT32_MAX;
    std::vector<std::uint32_t> lastCarrier(tagLists.size(), kNone);
    const auto walkCarriers = [&](const auto& carried) {
        bool fits = true;
        for (std::uint32_t file = 0; file < fileCount && fits; ++file) {
            if (!written.isList(files[file].value))
                continue;
            written.forEachElement(files[file].value, [&](Span tag) {
                if (!fits)
                    return;
                if (!written.isString(tag)) {
                    fits = false;
                    return;
                }
                const std::size_t place = markIndex.find(written.content(tag));
                if (place == NameIndex::npos)
                    return;
                if (!written.isList(tagLists[place])) {
                    fits = false;
                    return;
                }
                if (lastCarrier[place] != file) {
                    lastCarrier[place] = file;
                    carried(place, file);
                }
            });
        }
        return fits;
    };
    if (!walkCarriers([&](std::size_t place, std::uint32_t file) { follow(cursors[place], file); }))
        return std::nullopt;

    // The files that carry each tag whose list the walk did not follow to its
    // end, in the order of `file`: a second walk, for lists in another order.
    std::vector<std::vector<std::uint32_t>> carriers(tagLists.size());
    const auto followed = [&](std::size_t place) { return cursors[place].at == WrittenText::npos; };
    bool allFollowed = true;
    for (std::size_t place = 0; place < tagLists.size(); ++place)
        allFollowed = allFollowed && (lastCarrier[place] == kNone || followed(place));
    if (!allFollowed) {
        std::fill(lastCarrier.begin(), lastCarrier.end(), kNone);
        walkCarriers([&](std::size_t place, std::uint32_t file) {
            if (!followed(place))
                carriers[place].push_back(file);
        });
    }

    const auto placeOf = [&](Span name, std::size_t guess) {
        if (!written.isString(name))
            return NameIndex::npos;
        const std::string_view content = written.content(name);
        if (guess < fileCount && layout.key(files[guess]) == content)
            return guess;
        return findFile(content);
    };
    const auto namesOf = [&](Span list) {
        return [&written, list](const auto& take) { written.forEachElement(list, take); };
    };

    std::vector<Addition> additions;
    const std::vector<bool> inRecorded = heldPlaces(fileCount, namesOf(*recordedSpan), placeOf);
    Addition recorded{recordedSpan->end - 1, written.isEmptyList(*recordedSpan), {}};
    for (std::uint32_t i = 0; i < fileCount; ++i)
        if (!inRecorded[i])
            recorded.files.push_back(i);
    if (!recorded.files.empty())
        additions.push_back(std::move(recorded));

    for (std::size_t place = 0; place < tagLists.size(); ++place) {
        if (lastCarrier[place] == kNone)
            continue; // no file carries the tag
        // Every name met in order: the others are what the list lacks.
        Addition gained{tagLists[place].end - 1, written.isEmptyList(tagLists[place]),
                        followed(place)
                            ? std::move(cursors[place].unnamed)
                            : unnamedCarriers(
                                  carriers[place], fileCount, namesOf(tagLists[place]), placeOf,
                                  [&](std::size_t at) { prefetch(&files[at]); },
                                  [&](std::size_t at) { prefetch(layout.key(files[at]).data()); })};
        if (!gained.files.empty())
            additions.push_back(std::move(gained));
    }
    std::sort(additions.begin(), additions.end(),
              [](const Addition& a, const Addition& b) { return a.at < b.at; });
    return additions;
}

} // namespace

void updateDerivedListsOfFile(const QString& dataPath) {
    // Nothing is written when nothing is added, whichever way serves.
    const auto wholeChange = [&] {
        changeWholeDataFile(dataPath,
                            [](Database& database) { return updateDerivedLists(database); });
    };

    WholeText whole(dataPath);
    const std::string_view text = whole.text();
    std::optional<CanonicalLayout> layout;
    if (!text.empty())
        layout = scanCanonical(text, "file", kDeepestScanned);
    std::optional<std::vector<Addition>> additions;
    if (layout)
        additions = derivedAdditions(text, *layout);
    if (!additions)
        return wholeChange();
    if (additions->empty())
        return; // already up to date: the text as written is what a write gives

    writeMadeFrom(
        whole, dataPath,
        [&](const PieceSink& putText) {
            std::size_t from = 0;
            for (const Addition& addition : *additions) {
                if (!putText(text.substr(from, addition.at - from)) ||
                    !putText(gainedNames(addition.empty, addition.files, [&](std::uint32_t file) {
                        return layout->key(layout->entries[file]);
                    })))
                    return false;
                from = addition.at;
            }
            return putText(text.substr(from));
        },
        wholeChange);
}

std::optional<std::vector<Splice>> derivedListsSplices(const CanonicalLayout& layout,
                                                       const boost::json::object& files) {
    const WrittenText written(layout.text);
    std::optional<Span> recordedSpan;
    for (const auto& member : layout.members)
        if (layout.key(member) == "file_all")
            recordedSpan = member.value;
    if (!recordedSpan || !written.isList(*recordedSpan) || !layout.hasLists)
        return std::nullopt;

    // The files are known by their place among `files`, and by their names as
    // written: each text has one written form, so equal texts are equal bytes.
    const std::size_t fileCount = files.size();
    std::vector<std::string> names;
    names.reserve(fileCount);
    for (const auto& entry : files)
        names.push_back(writtenName(dbaccess::view(entry.key())));
    // Mostly one file, or a few: compared as they stand, which is quicker
    // than hashing every name of the lists; many are looked up.
    constexpr std::size_t kFew = 4;
    std::optional<NameIndex> fileIndex;
    if (fileCount > kFew)
        fileIndex.emplace(NameViews(names.begin(), names.end()));
    const auto placeOf = [&](Span name, std::size_t guess) {
        if (!written.isString(name))
            return NameIndex::npos;
        const std::string_view content = written.content(name);
        if (guess < fileCount && names[guess] == content)
            return guess;
        if (fileIndex)
            return fileIndex->find(content);
        for (std::size_t place = 0; place < fileCount; ++place)
            if (names[place] == content)
                return place;
        return NameIndex::npos;
    };

    // The files that carry each tag of `mark`, in order, each once.
    NameViews tagNames;
    tagNames.reserve(layout.lists.size());
    for (const auto& list : layout.lists)
        tagNames.push_back(layout.key(list));
    const NameIndex markIndex(std::move(tagNames));
    std::vector<std::vector<std::uint32_t>> carriers(layout.lists.size());
    for (std::uint32_t file = 0; file < fileCount; ++file) {
        const boost::json::array* tags = files.begin()[file].value().if_array();
        if (!tags)
            continue;
        for (const auto& tag : *tags) {
            if (!tag.is_string())
                return std::nullopt;
            const std::size_t place = markIndex.find(writtenName(dbaccess::view(tag.get_string())));
            if (place == NameIndex::npos)
                continue; // a tag that is not a key of mark is passed over
            if (!written.isList(layout.lists[place].value))
                return std::nullopt;
            std::vector<std::uint32_t>& carrying = carriers[place];
            if (carrying.empty() || carrying.back() != file)
                carrying.push_back(file);
        }
    }

    const auto namesOf = [&](Span list) {
        return [&written, list](const auto& take) { written.forEachElement(list, take); };
    };
    std::vector<Splice> splices;
    const auto gain = [&](Span list, const std::vector<std::uint32_t>& gained) {
        if (!gained.empty())
            splices.push_back(
                {list.end - 1, list.end - 1,
                 gainedNames(written.isEmptyList(list), gained,
                             [&](std::uint32_t file) -> std::string_view { return names[file]; })});
    };
    const std::vector<bool> inRecorded = heldPlaces(fileCount, namesOf(*recordedSpan), placeOf);
    std::vector<std::uint32_t> unrecorded;
    for (std::uint32_t file = 0; file < fileCount; ++file)
        if (!inRecorded[file])
            unrecorded.push_back(file);
    gain(*recordedSpan, unrecorded);
    const auto nothing = [](std::size_t) {};
    for (std::size_t place = 0; place < carriers.size(); ++place)
        if (!carriers[place].empty())
            gain(layout.lists[place].value,
                 unnamedCarriers(carriers[place], fileCount, namesOf(layout.lists[place].value),
                                 placeOf, nothing, nothing));
    return splices;
}
