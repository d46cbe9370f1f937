#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

    // A member's name as written.
    std::string_view key(const Member& member) const {
        return text.substr(member.name.begin, member.name.end - member.name.begin);
    }
};

// The layout of `text`, or nothing when it is not exactly in the written form
// (then it may still be valid JSON: only a full read tells).
std::optional<CanonicalLayout> scanCanonical(std::string_view text, std::string_view entriesOf,
                                             std::size_t deepest);

// `name` as written between quotation marks.
std::string writtenName(std::string_view name);
