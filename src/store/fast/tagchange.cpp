#include "tagchange.h"

#include "bits.h"
#include "canonicaltext.h"
#include "fastpaths.h"
#include "operations.h"
#include "storelimits.h"
#include "wholetext.h"
#include "writtenitems.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUORVEL_TAGCHANGE_SSE2 1
#else
#include <functional>
#endif

namespace {

using Span = CanonicalLayout::Span;
using Member = CanonicalLayout::Member;

// data.json read whole and laid out, with the members of `file` and of
// `mark`; no layout when it is not exactly in the written form, or the fast
// paths are off.
struct TagText {
    explicit TagText(const QString& path) {
        if (!fastPathsOn())
            return;
        whole.emplace(path);
        text = whole->text();
        if (!text.empty())
            layout = scanCanonical(text, "file", kDeepestScanned, "mark");
    }

    // The top-level member of that name.
    const Member* member(std::string_view name) const {
        for (const Member& member : layout->members)
            if (layout->key(member) == name)
                return &member;
        return nullptr;
    }
    // The value of the top-level member of that name, when it is a list.
    std::optional<Span> list(std::string_view name) const {
        const Member* found = member(name);
        if (!found || text[found->value.begin] != '[')
            return std::nullopt;
        return Span(found->value);
    }

    std::optional<WholeText> whole; // none with the fast paths off
    std::string_view text;
    std::optional<CanonicalLayout> layout;
};

// The change left to the whole database.
bool fellBack(const std::function<void()>& whole) {
    whole();
    return false;
}

std::string written(const QString& name) {
    return writtenName(name.toStdString());
}

std::vector<Span> elementsOf(const WrittenText& text, Span list) {
    std::vector<Span> elements;
    text.forEachElement(list, [&](Span element) { elements.push_back(element); });
    return elements;
}

// Whether `element` is the text written `name`.
bool isText(const WrittenText& text, Span element, std::string_view name) {
    return text.isString(element) && text.content(element) == name;
}

// The first of `elements` that is the text written `name`, or npos.
std::size_t firstText(const WrittenText& text, const std::vector<Span>& elements,
                      std::string_view name) {
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (isText(text, elements[i], name))
            return i;
    return WrittenText::npos;
}

// The member of `members` named `name` as written, or npos.
std::size_t memberNamed(const CanonicalLayout& layout, const std::vector<Member>& members,
                        std::string_view name) {
    for (std::size_t i = 0; i < members.size(); ++i)
        if (layout.key(members[i]) == name)
            return i;
    return WrittenText::npos;
}

// A member from its name's opening quotation mark to the end of its value.
Span wholeMember(const Member& member) {
    return {member.name.begin - 1, member.value.end};
}

// The splices that take the items `gone` (ascending) out of a list or an
// object of `count` items, each from its first byte to its last as
// `item(i)` gives it, with the separators between them: a run of items
// goes with the separator after it, or, when it ends the container, with
// the one before it.
template <typename Item>
void removeItems(std::size_t count, const Item& item, const std::vector<std::size_t>& gone,
                 std::vector<Splice>* splices) {
    for (std::size_t k = 0; k < gone.size();) {
        const std::size_t first = gone[k];
        std::size_t last = first;
        while (++k < gone.size() && gone[k] == last + 1)
            ++last;
        if (last + 1 < count)
            splices->push_back({item(first).begin, item(last + 1).begin, {}});
        else if (first > 0)
            splices->push_back({item(first - 1).end, item(last).end, {}});
        else
            splices->push_back({item(first).begin, item(last).end, {}});
    }
}

// A list as written, of `elements` but those in `gone`.
std::string listWithout(std::string_view text, const std::vector<Span>& elements,
                        const std::vector<bool>& gone) {
    std::string list = "[";
    WrittenItems items(&list);
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (!gone[i])
            items.item(text.substr(elements[i].begin, elements[i].end - elements[i].begin));
    return list + "]";
}

// Hands `found(at)` each place where `needle` (two bytes or more) stands in
// `text`, ascending. Sixteen places are tried at once on the needle's first,
// second and last bytes; only where all three match are its bytes compared.
template <typename Found>
void forEachOccurrence(std::string_view text, std::string_view needle, const Found& found) {
    const std::size_t size = needle.size();
    if (size < 2 || text.size() < size)
        return;
    const std::size_t lastStart = text.size() - size;
    std::size_t at = 0;
#ifdef QUORVEL_TAGCHANGE_SSE2
    const char* const data = text.data();
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i second = _mm_set1_epi8(needle[1]);
    const __m128i last = _mm_set1_epi8(needle[size - 1]);
    for (; at + 16 <= lastStart + 1; at += 16) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i atSecond = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
        const __m128i atLast =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + size - 1));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(atFirst, first), _mm_cmpeq_epi8(atSecond, second)),
            _mm_cmpeq_epi8(atLast, last))));
        while (mask != 0) {
            const std::size_t candidate = at + static_cast<std::size_t>(lowestSetBit(mask));
            if (std::memcmp(data + candidate, needle.data(), size) == 0)
                found(candidate);
            mask &= mask - 1;
        }
    }
#endif
    for (; at <= lastStart; ++at)
        if (text.compare(at, size, needle) == 0)
            found(at);
}

// The places of the entries of `file` whose values hold `name` written as a
// text anywhere (those whose lists hold it among them), added to `places`.
void entriesMentioning(std::string_view text, const CanonicalLayout& layout, std::string_view name,
                       std::vector<std::uint32_t>* places) {
    const std::vector<Member>& entries = layout.entries;
    if (entries.empty())
        return;
    const std::string quoted = '"' + std::string(name) + '"';
    const std::size_t begin = entries.front().value.begin;
    const std::size_t end = entries.back().value.end;
    std::size_t place = 0; // the entry of the last find: they come in order
    forEachOccurrence(text.substr(begin, end - begin), quoted, [&](std::size_t at) {
        at += begin;
        // The last entry whose value begins at or before `at`, by steps
        // that double from the last one found, then halve.
        std::size_t step = 1;
        while (place + step < entries.size() && entries[place + step].value.begin <= at)
            step *= 2;
        std::size_t low = place, high = std::min(place + step, entries.size());
        while (high - low > 1) {
            const std::size_t middle = low + (high - low) / 2;
            if (entries[middle].value.begin <= at)
                low = middle;
            else
                high = middle;
        }
        place = low;
        if (at < entries[place].value.end &&
            (places->empty() || places->back() != static_cast<std::uint32_t>(place)))
            places->push_back(static_cast<std::uint32_t>(place));
    });
}

// `mark_all`'s elements, when it is a list of texts only.
std::optional<std::vector<Span>> tagElements(const TagText& tagText, const WrittenText& text) {
    const std::optional<Span> tags = tagText.list("mark_all");
    if (!tags)
        return std::nullopt;
    std::vector<Span> elements = elementsOf(text, *tags);
    for (const Span element : elements)
        if (!text.isString(element))
            return std::nullopt;
    return elements;
}

} // namespace

bool addTagsInText(const QString& dataPath, const QStringList& names,
                   std::vector<AddTagResult>* results, const std::function<void()>& whole) {
    TagText tagText(dataPath);
    if (!tagText.layout)
        return fellBack(whole);
    const WrittenText text(tagText.text);
    const std::optional<std::vector<Span>> elements = tagElements(tagText, text);
    if (!elements)
        return fellBack(whole);

    // Judged as addTags judges them, by their written forms: each text has
    // one, so equal texts are equal bytes.
    std::vector<std::string> wanted;
    wanted.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        wanted.push_back(written(name));
    std::unordered_set<std::string_view> known;
    for (const Span element : *elements)
        known.insert(text.content(element));
    *results = judgeNewTags(
        names, [&](int i) { return known.insert(wanted[static_cast<std::size_t>(i)]).second; });
    for (const AddTagResult result : *results)
        if (result != AddTagResult::Added)
            return true; // nothing changes

    const Span tags = *tagText.list("mark_all");
    std::vector<Splice> splices;
    std::string gained;
    WrittenItems gainedItems(&gained, elements->empty());
    for (const std::string& name : wanted)
        gainedItems.text(name);
    splices.push_back({tags.end - 1, tags.end - 1, std::move(gained)});

    // `mark` as sort_data makes it: every tag with an empty list, a name
    // given twice at its first place.
    std::string mark = "{";
    WrittenItems markItems(&mark);
    std::unordered_set<std::string_view> listed;
    const auto list = [&](std::string_view name) {
        if (listed.insert(name).second)
            markItems.member(name, "[]");
    };
    for (const Span element : *elements)
        list(text.content(element));
    for (const std::string& name : wanted)
        list(name);
    mark += '}';
    if (const Member* old = tagText.member("mark"))
        splices.push_back({old->value.begin, old->value.end, std::move(mark)});
    else { // added last, after at least mark_all
        std::string member;
        WrittenItems(&member, false).member("mark", mark);
        splices.push_back({tagText.text.size() - 1, tagText.text.size() - 1, std::move(member)});
    }
    return writeSpliced(*tagText.whole, dataPath, std::move(splices), whole);
}

bool deleteTagsInText(const QString& dataPath, const QStringList& names, TagRefusals* refused,
                      const std::function<void()>& whole, const std::function<void()>& backUp,
                      const std::function<void()>& beforeReplace) {
    TagText tagText(dataPath);
    if (!tagText.layout)
        return fellBack(whole);
    const CanonicalLayout& layout = *tagText.layout;
    const WrittenText text(tagText.text);
    const std::optional<std::vector<Span>> tags = tagElements(tagText, text);
    if (!tags)
        return fellBack(whole);

    std::unordered_set<std::string_view> known;
    for (const Span element : *tags)
        known.insert(text.content(element));
    std::vector<std::string> gone; // the names to delete, each once, in order
    TagRefusals refusals;
    for (const QString& name : names) {
        const std::string inText = written(name);
        if (name.isEmpty())
            refusals.push_back({TagRefusal::Reason::Empty, name});
        else if (!known.count(inText))
            refusals.push_back({TagRefusal::Reason::Unknown, name});
        else if (std::find(gone.begin(), gone.end(), inText) == gone.end())
            gone.push_back(inText);
    }
    *refused = refusals;
    if (!refusals.empty())
        return true; // nothing changes
    // del_mark fails on a tag that `mark` lacks, and without `mark` or `file`.
    if (!layout.hasLists || !layout.hasEntries || !layout.entriesAreTextLists)
        return fellBack(whole);

    std::vector<Splice> splices;
    std::vector<std::size_t> goneTags, goneLists;
    for (const std::string& name : gone) {
        const std::size_t list = memberNamed(layout, layout.lists, name);
        if (list == WrittenText::npos)
            return fellBack(whole);
        goneLists.push_back(list);
        goneTags.push_back(firstText(text, *tags, name));
    }
    std::sort(goneTags.begin(), goneTags.end());
    std::sort(goneLists.begin(), goneLists.end());
    removeItems(
        tags->size(), [&](std::size_t i) { return (*tags)[i]; }, goneTags, &splices);
    removeItems(
        layout.lists.size(), [&](std::size_t i) { return wholeMember(layout.lists[i]); }, goneLists,
        &splices);

    // Each list of `file` loses the first of each name; the files whose lists
    // are then empty leave, with those that were empty before.
    std::vector<std::uint32_t> holding;
    for (const std::string& name : gone)
        entriesMentioning(tagText.text, layout, name, &holding);
    std::sort(holding.begin(), holding.end());
    holding.erase(std::unique(holding.begin(), holding.end()), holding.end());
    std::vector<std::size_t> goneFiles;
    std::vector<bool> dropped;
    auto next = holding.begin();
    for (std::size_t place = 0; place < layout.entries.size(); ++place) {
        const Span value = layout.entries[place].value;
        const bool mentions = next != holding.end() && *next == place;
        if (mentions)
            ++next;
        if (!text.isList(value))
            continue;
        if (text.isEmptyList(value)) {
            goneFiles.push_back(place);
            continue;
        }
        if (!mentions)
            continue;
        const std::vector<Span> elements = elementsOf(text, value);
        dropped.assign(elements.size(), false);
        std::size_t left = elements.size();
        for (const std::string& name : gone) {
            const std::size_t at = firstText(text, elements, name);
            if (at != WrittenText::npos) {
                dropped[at] = true;
                --left;
            }
        }
        if (left == 0)
            goneFiles.push_back(place);
        else if (left < elements.size())
            splices.push_back(
                {value.begin, value.end, listWithout(tagText.text, elements, dropped)});
    }
    removeItems(
        layout.entries.size(), [&](std::size_t i) { return wholeMember(layout.entries[i]); },
        goneFiles, &splices);
    if (backUp)
        backUp();
    return writeSpliced(*tagText.whole, dataPath, std::move(splices), whole, beforeReplace);
}

bool renameTagInText(const QString& dataPath, const QString& oldName, const QString& newName,
                     RenameTagResult* result, const std::function<void()>& whole,
                     const std::function<void()>& backUp,
                     const std::function<void()>& beforeReplace) {
    TagText tagText(dataPath);
    if (!tagText.layout)
        return fellBack(whole);
    const CanonicalLayout& layout = *tagText.layout;
    const WrittenText text(tagText.text);
    if (newName.isEmpty()) {
        *result = RenameTagResult::Empty;
        return true;
    }
    if (newName.contains(QLatin1Char(' '))) {
        *result = RenameTagResult::HasSpace;
        return true;
    }
    // The tags are known by their texts: anything else among them is left
    // to the change of the whole database, which refuses such a list.
    const std::optional<std::vector<Span>> tagTexts = tagElements(tagText, text);
    if (!tagTexts || !layout.hasLists || !layout.hasEntries || !layout.entriesAreTextLists)
        return fellBack(whole); // which says what is missing
    const std::vector<Span>& tags = *tagTexts;
    const std::string from = written(oldName);
    const std::string to = written(newName);
    const std::size_t oldAt = firstText(text, tags, from);
    if (oldAt == WrittenText::npos) {
        *result = RenameTagResult::Unknown;
        return true;
    }
    if (from == to) {
        *result = RenameTagResult::Unchanged;
        return true;
    }
    const bool merge = firstText(text, tags, to) != WrittenText::npos;

    std::vector<Splice> splices;
    if (merge)
        removeItems(
            tags.size(), [&](std::size_t i) { return tags[i]; }, {oldAt}, &splices);
    else
        splices.push_back({tags[oldAt].begin + 1, tags[oldAt].end - 1, to});

    const std::size_t oldList = memberNamed(layout, layout.lists, from);
    const std::size_t newList = memberNamed(layout, layout.lists, to);
    if (!merge && newList != WrittenText::npos)
        return fellBack(whole); // a list of `mark` for a name that is no tag
    if (oldList != WrittenText::npos) {
        const Member& old = layout.lists[oldList];
        if (!merge) {
            splices.push_back({old.name.begin, old.name.end, to});
        } else {
            // The old tag's files join the new one's list, each that it
            // lacks once; what is not a text joins whatever it is.
            if (newList != WrittenText::npos && text.isList(layout.lists[newList].value) &&
                text.isList(old.value)) {
                const Span joined = layout.lists[newList].value;
                const std::vector<Span> had = elementsOf(text, joined);
                std::unordered_set<std::string_view> names;
                for (const Span element : had)
                    if (text.isString(element))
                        names.insert(text.content(element));
                std::string joining;
                WrittenItems joiningItems(&joining, had.empty());
                text.forEachElement(old.value, [&](Span element) {
                    if (text.isString(element) && !names.insert(text.content(element)).second)
                        return;
                    joiningItems.item(
                        tagText.text.substr(element.begin, element.end - element.begin));
                });
                if (!joining.empty())
                    splices.push_back({joined.end - 1, joined.end - 1, std::move(joining)});
            }
            removeItems(
                layout.lists.size(), [&](std::size_t i) { return wholeMember(layout.lists[i]); },
                {oldList}, &splices);
        }
    }

    // Each list that holds the old name holds the new one instead, once:
    // where the old one stood, or where the new one stood already. A list
    // that holds either twice is left to the change of the whole database.
    std::vector<std::uint32_t> holding;
    entriesMentioning(tagText.text, layout, from, &holding);
    entriesMentioning(tagText.text, layout, to, &holding);
    std::sort(holding.begin(), holding.end());
    holding.erase(std::unique(holding.begin(), holding.end()), holding.end());
    std::vector<bool> dropped;
    for (const std::uint32_t place : holding) {
        const Span value = layout.entries[place].value;
        if (!text.isList(value))
            continue;
        const std::vector<Span> elements = elementsOf(text, value);
        std::size_t olds = 0, news = 0, oldElement = 0;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (isText(text, elements[i], from)) {
                ++olds;
                oldElement = i;
            } else if (isText(text, elements[i], to)) {
                ++news;
            }
        }
        if (olds > 1 || news > 1)
            return fellBack(whole);
        if (olds == 0)
            continue;
        if (news == 0) {
            splices.push_back({elements[oldElement].begin + 1, elements[oldElement].end - 1, to});
        } else {
            dropped.assign(elements.size(), false);
            dropped[oldElement] = true;
            splices.push_back(
                {value.begin, value.end, listWithout(tagText.text, elements, dropped)});
        }
    }
    *result = merge ? RenameTagResult::Merged : RenameTagResult::Renamed;
    if (merge && backUp)
        backUp();
    return writeSpliced(*tagText.whole, dataPath, std::move(splices), whole, beforeReplace);
}
