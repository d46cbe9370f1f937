#include "derivedlists.h"

#include "canonicaltext.h"
#include "datafilelock.h"
#include "derivedgains.h"
#include "duplicatemembers.h"
#include "jsondata.h"
#include "nameindex.h"
#include "operations.h"
#include "wholetext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Span = CanonicalLayout::Span;

// Steps through a text that scanCanonical has accepted: every value is
// known to be well formed, so only its ends are looked for.
class WrittenText {
public:
    explicit WrittenText(std::string_view text) : text_(text) {}

    // One past the string that opens at `at`: its closing quotation mark is
    // the first one after it that an even run of reverse solidi precedes.
    std::size_t stringEnd(std::size_t at) const {
        const char* const text = text_.data();
        for (std::size_t from = at + 1;;) {
            const char* quote =
                static_cast<const char*>(std::memchr(text + from, '"', text_.size() - from));
            const std::size_t quoteAt = static_cast<std::size_t>(quote - text);
            std::size_t solidi = 0;
            while (text[quoteAt - 1 - solidi] == '\\')
                ++solidi;
            if (solidi % 2 == 0)
                return quoteAt + 1;
            from = quoteAt + 1;
        }
    }

    // One past the value that begins at `at`.
    std::size_t valueEnd(std::size_t at) const {
        const char first = text_[at];
        if (first == '"')
            return stringEnd(at);
        if (first != '[' && first != '{') {
            while (at < text_.size() && text_[at] != ',' && text_[at] != ']' && text_[at] != '}')
                ++at;
            return at;
        }
        int depth = 0;
        for (;;) {
            const char c = text_[at];
            if (c == '"') {
                at = stringEnd(at);
                continue;
            }
            if (c == '[' || c == '{')
                ++depth;
            else if ((c == ']' || c == '}') && --depth == 0)
                return at + 1;
            ++at;
        }
    }

    // Each element of the list `list`, in order.
    template <typename Element> void forEachElement(Span list, const Element& element) const {
        std::size_t at = list.begin + 1;
        if (text_[at] == ']')
            return;
        for (;;) {
            const std::size_t end = valueEnd(at);
            element(Span{at, end});
            if (text_[end] != ',')
                return;
            at = end + 2;
        }
    }

    // Each member of the object `object`: its name as written, its value.
    template <typename Member> void forEachMember(Span object, const Member& member) const {
        std::size_t at = object.begin + 1;
        if (text_[at] == '}')
            return;
        for (;;) {
            const std::size_t keyEnd = stringEnd(at);
            const std::size_t valueBegin = keyEnd + 2;
            const std::size_t end = valueEnd(valueBegin);
            member(text_.substr(at + 1, keyEnd - at - 2), Span{valueBegin, end});
            if (text_[end] != ',')
                return;
            at = end + 2;
        }
    }

    bool isList(Span value) const { return text_[value.begin] == '['; }
    bool isEmptyList(Span value) const { return text_[value.begin + 1] == ']'; }
    bool isObject(Span value) const { return text_[value.begin] == '{'; }
    bool isString(Span value) const { return text_[value.begin] == '"'; }
    // A string's content as written, between its quotation marks.
    std::string_view content(Span string) const {
        return text_.substr(string.begin + 1, string.end - string.begin - 2);
    }

private:
    std::string_view text_;
};

// Names to add before a list's closing bracket.
struct Addition {
    std::size_t at = 0;               // the closing bracket
    bool empty = false;               // the list holds nothing yet
    std::vector<std::uint32_t> files; // places in `file`
};

// What updateDerivedLists adds, worked out on the names as written (each
// text has one written form, so equal texts are equal bytes). Nothing when a
// value is not what it expects: the full change then says what is wrong.
std::optional<std::vector<Addition>> derivedAdditions(std::string_view text,
                                                      const CanonicalLayout& layout) {
    const WrittenText written(text);
    std::optional<Span> recordedSpan, markSpan;
    for (const auto& member : layout.members) {
        if (layout.key(member) == "file_all")
            recordedSpan = member.value;
        else if (layout.key(member) == "mark")
            markSpan = member.value;
    }
    if (!layout.hasEntries || !recordedSpan || !written.isList(*recordedSpan) || !markSpan ||
        !written.isObject(*markSpan))
        return std::nullopt;

    const std::vector<CanonicalLayout::Member>& files = layout.entries;
    const std::size_t fileCount = files.size();
    // The names of `file` differ from each other (the scan saw to that), and
    // the lists mostly follow `file`: the index for the names that stand
    // elsewhere is made when the first such name is met.
    std::optional<NameIndex> fileIndex;
    const auto findFile = [&](std::string_view name) {
        if (!fileIndex) {
            std::vector<std::string_view> fileNames;
            fileNames.reserve(fileCount);
            for (const auto& entry : files)
                fileNames.push_back(layout.key(entry));
            fileIndex.emplace(std::move(fileNames));
        }
        return fileIndex->find(name);
    };

    std::vector<std::string_view> tagNames;
    std::vector<Span> tagLists;
    written.forEachMember(*markSpan, [&](std::string_view name, Span list) {
        tagNames.push_back(name);
        tagLists.push_back(list);
    });
    const NameIndex markIndex(std::move(tagNames));

    // The files that carry each tag of `mark`, in the order of `file`.
    std::vector<std::vector<std::uint32_t>> carriers(tagLists.size());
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
            std::vector<std::uint32_t>& carrying = carriers[place];
            if (carrying.empty() || carrying.back() != file)
                carrying.push_back(file);
        });
    }
    if (!fits)
        return std::nullopt;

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

    for (std::size_t place = 0; place < carriers.size(); ++place) {
        if (carriers[place].empty())
            continue;
        Addition gained{
            tagLists[place].end - 1, written.isEmptyList(tagLists[place]),
            unnamedCarriers(
                carriers[place], fileCount, namesOf(tagLists[place]), placeOf,
                [&](std::size_t at) { __builtin_prefetch(&files[at]); },
                [&](std::size_t at) { __builtin_prefetch(layout.key(files[at]).data()); })};
        if (!gained.files.empty())
            additions.push_back(std::move(gained));
    }
    std::sort(additions.begin(), additions.end(),
              [](const Addition& a, const Addition& b) { return a.at < b.at; });
    return additions;
}

} // namespace

void updateDerivedListsOfFile(const QString& dataPath) {
    const DataFileLock lock(dataPath);
    const auto wholeChange = [&] {
        changeWholeDataFile(dataPath, [](Database& database) {
            updateDerivedLists(database);
            return true;
        });
    };

    const WholeText whole(dataPath);
    const std::string_view text = whole.text();
    std::optional<CanonicalLayout> layout;
    if (!text.empty())
        layout = scanCanonical(text, "file", kDeepestNesting - 2);
    std::optional<std::vector<Addition>> additions;
    if (layout)
        additions = derivedAdditions(text, *layout);
    if (!additions)
        return wholeChange();
    if (additions->empty())
        return; // already up to date: the text as written is what a write gives

    JsonData::write_pieces(dataPath, [&](const TextSink& put) {
        const auto putText = [&](std::string_view piece) {
            return piece.empty() || put(piece.data(), piece.size());
        };
        std::size_t from = 0;
        std::string names;
        for (const Addition& addition : *additions) {
            if (!putText(text.substr(from, addition.at - from)))
                return false;
            names.clear();
            bool first = addition.empty;
            for (const std::uint32_t file : addition.files) {
                names += first ? "\"" : ", \"";
                names += layout->key(layout->entries[file]);
                names += '"';
                first = false;
            }
            if (!putText(names))
                return false;
            from = addition.at;
        }
        return putText(text.substr(from));
    });
}
