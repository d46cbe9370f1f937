#pragma once

#include "bigarray.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where things stand in a text that is exactly in the form this program
// writes (see jsontext.h): a top-level object, ", " and ": " between items,
// every character outside printable ASCII as its one \u escape, whole numbers
// only, no name twice in any object. Such a text is what writing its parse
// gives back, byte for byte; a change to a few of its parts can then be made
// in the text itself.
struct CanonicalLayout {
    struct Span {
        std::size_t begin = 0; // first byte
        std::size_t end = 0;   // one past the last
    };
    // A span as the layout keeps it. The text is smaller than 4 GB, so its
    // offsets fit in 32 bits: a million entries then take 16 MB, not 32.
    struct Place {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        operator Span() const { return {begin, end}; }
    };
    struct Member {
        Place name; // between its quotation marks
        Place value;
    };
    std::string_view text;
    std::vector<Member> members; // of the top-level object, in order
    // Of the member named by scanCanonical's `entriesOf`, when it is an
    // object: its members, and where its closing brace stands.
    bool hasEntries = false;
    std::vector<Member> entries;
    std::size_t entriesClose = 0;
    // Whether every entry's value is a list of texts only: a change or a
    // search over all of them meets no entry that the full read refuses.
    bool entriesAreTextLists = true;
    // Of the member named by scanCanonical's `listsOf`, when it is an
    // object: its members, in order.
    bool hasLists = false;
    std::vector<Member> lists;

    // A member's name as written.
    std::string_view key(const Member& member) const {
        return text.substr(member.name.begin, member.name.end - member.name.begin);
    }
};

// The layout of `text`, or nothing when it is not exactly in the written form
// (then it may still be valid JSON: only a full read tells). The members of
// the top-level objects `entriesOf` and `listsOf` are laid out too.
std::optional<CanonicalLayout> scanCanonical(std::string_view text, std::string_view entriesOf,
                                             std::size_t deepest, std::string_view listsOf = {});

// `name` as written between quotation marks.
std::string writtenName(std::string_view name);

// Appends to `utf8` the text that `written` stands for, where `written` is
// what stands between the quotation marks of a string that scanCanonical
// has accepted: the reverse of writtenName.
void appendWrittenText(std::string_view written, std::string* utf8);
void appendWrittenText(std::string_view written, BigString* utf8);

// Steps through a text that scanCanonical has accepted: every value is
// known to be well formed, so only its ends are looked for.
class WrittenText {
public:
    using Span = CanonicalLayout::Span;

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

    static constexpr std::size_t npos = std::string_view::npos;

    // Where the first item of a list or an object begins, or npos when it
    // holds none.
    std::size_t firstItem(Span container) const {
        const char second = text_[container.begin + 1];
        return second == ']' || second == '}' ? npos : container.begin + 1;
    }
    // Where the item after the one that ends at `end` begins, or npos after
    // the last.
    std::size_t nextItem(std::size_t end) const { return text_[end] == ',' ? end + 2 : npos; }

    // Each element of the list `list`, in order.
    template <typename Element> void forEachElement(Span list, const Element& element) const {
        for (std::size_t at = firstItem(list); at != npos;) {
            const std::size_t end = valueEnd(at);
            element(Span{at, end});
            at = nextItem(end);
        }
    }

    // Each member of the object `object`: its name as written, its value.
    template <typename Member> void forEachMember(Span object, const Member& member) const {
        for (std::size_t at = firstItem(object); at != npos;) {
            const std::size_t keyEnd = stringEnd(at);
            const std::size_t valueBegin = keyEnd + 2;
            const std::size_t end = valueEnd(valueBegin);
            member(text_.substr(at + 1, keyEnd - at - 2), Span{valueBegin, end});
            at = nextItem(end);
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
