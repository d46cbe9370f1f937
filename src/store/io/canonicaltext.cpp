#include "canonicaltext.h"

#include <limits>

#include "bits.h"
#include "fastpaths.h"
#include "jsontext.h"
#include "nameindex.h"
#include "utf8.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// The value of each lower-case hex digit; -1 for anything else, upper case
// included, which is not written.
constexpr std::array<signed char, 256> makeHexDigits() {
    std::array<signed char, 256> digits{};
    for (auto& digit : digits)
        digit = -1;
    for (int c = '0'; c <= '9'; ++c)
        digits[std::size_t(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        digits[std::size_t(c)] = static_cast<signed char>(c - 'a' + 10);
    return digits;
}
constexpr std::array<signed char, 256> kHexDigit = makeHexDigits();

// A recursive scan that gives up at the first byte the writer would not
// have written there.
class Scanner {
public:
    Scanner(std::string_view text, std::string_view entriesOf, std::string_view listsOf,
            std::size_t deepest)
        : text_(text), entriesOf_(entriesOf), listsOf_(listsOf), deepest_(deepest) {}

    std::optional<CanonicalLayout> run() {
        if (text_.size() > std::numeric_limits<std::uint32_t>::max() || !topObject() ||
            at_ != text_.size())
            return std::nullopt;
        layout_.text = text_;
        return std::move(layout_);
    }

private:
    static std::uint32_t offset(std::size_t at) { return static_cast<std::uint32_t>(at); }
    CanonicalLayout::Place placeOf(std::string_view inText) const {
        const std::size_t begin = static_cast<std::size_t>(inText.data() - text_.data());
        return {offset(begin), offset(begin + inText.size())};
    }

    bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
    bool take(char c) {
        if (!peek(c))
            return false;
        ++at_;
        return true;
    }
    bool take(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }
    // ", " or ": ", the separators as written.
    bool takePair(char first) {
        if (text_.size() - at_ < 2 || text_[at_] != first || text_[at_ + 1] != ' ')
            return false;
        at_ += 2;
        return true;
    }

    bool topObject() {
        if (!take('{'))
            return false;
        if (take('}'))
            return true;
        // A record whose members are its entries (places.json) is reserved
        // room as the entries are: half a million members never copied to
        // grow.
        if (entriesOf_.empty())
            layout_.members.reserve((text_.size() - at_) / 8);
        do {
            std::string_view key;
            if (!string(&key) || !takePair(':'))
                return false;
            const std::size_t begin = at_;
            const bool entries = key == entriesOf_ && peek('{');
            // Room for as many entries as the rest of the text could hold
            // (the least is `"": []` and its separator): pages not written
            // are never given memory, and the list is never copied to grow.
            if (entries) {
                layout_.entries.reserve((text_.size() - at_) / 8);
                entryHashes_.reserve((text_.size() - at_) / 8);
            }
            if (entries) {
                if (!object(1, true))
                    return false;
            } else if (!listsOf_.empty() && key == listsOf_ && peek('{')) {
                if (!object(1, false, &layout_.lists))
                    return false;
                layout_.hasLists = true;
            } else if (!value(1)) {
                return false;
            }
            layout_.members.push_back({placeOf(key), {offset(begin), offset(at_)}});
        } while (takePair(','));
        return take('}') && distinct(layout_.members.size(), [&](std::size_t i) {
                   const CanonicalLayout::Place name = layout_.members[i].name;
                   return text_.substr(name.begin, name.end - name.begin);
               });
    }

    bool value(std::size_t depth) {
        if (peek('"'))
            return string(nullptr);
        if (peek('{'))
            return object(depth, false);
        if (peek('['))
            return array(depth);
        if (take("true") || take("false") || take("null"))
            return true;
        return integer();
    }

    // `members`, when given, learns where each member stands.
    bool object(std::size_t depth, bool entries,
                std::vector<CanonicalLayout::Member>* members = nullptr) {
        if (depth >= deepest_ || !take('{'))
            return false;
        std::vector<std::string_view> keys;
        if (!peek('}')) {
            do {
                std::string_view key;
                if (!string(&key) || !takePair(':'))
                    return false;
                // Hashed while its bytes are at hand, for the check below.
                if (entries)
                    entryHashes_.push_back(NameIndex::hashOf(key));
                const std::size_t begin = at_;
                if (entries && peek('[')) {
                    bool texts = true;
                    if (!array(depth + 1, &texts))
                        return false;
                    layout_.entriesAreTextLists = layout_.entriesAreTextLists && texts;
                } else {
                    if (entries)
                        layout_.entriesAreTextLists = false;
                    if (!value(depth + 1))
                        return false;
                }
                if (entries)
                    layout_.entries.push_back({placeOf(key), {offset(begin), offset(at_)}});
                else
                    keys.push_back(key);
                if (members)
                    members->push_back({placeOf(key), {offset(begin), offset(at_)}});
            } while (takePair(','));
        }
        if (!peek('}'))
            return false;
        if (entries) {
            layout_.hasEntries = true;
            layout_.entriesClose = at_;
        }
        ++at_;
        return entries ? distinctEntries() : distinct(keys);
    }

    // `texts`, when given, is made false when an element is not a text.
    bool array(std::size_t depth, bool* texts = nullptr) {
        if (depth >= deepest_ || !take('['))
            return false;
        if (take(']'))
            return true;
        do {
            if (texts && !peek('"'))
                *texts = false;
            if (!value(depth + 1))
                return false;
        } while (takePair(','));
        return take(']');
    }

    // Whole numbers as written: no sign on zero, no leading zero, and few
    // enough digits that reading and writing give the same text.
    bool integer() {
        const std::size_t begin = at_;
        take('-');
        const std::size_t digits = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        const std::size_t count = at_ - digits;
        if (count == 0 || count > 18)
            return false;
        if (text_[digits] == '0' && (count > 1 || digits != begin))
            return false;
        return true;
    }

    // Four lower-case hex digits after "\u", as a code unit, or -1.
    long unitAt(std::size_t at) const {
        if (text_.size() - at < 6 || text_[at] != '\\' || text_[at + 1] != 'u')
            return -1;
        const auto digit = [&](std::size_t i) {
            return kHexDigit[static_cast<unsigned char>(text_[at + i])];
        };
        const int a = digit(2), b = digit(3), c = digit(4), d = digit(5);
        if ((a | b | c | d) < 0)
            return -1;
        return (long(a) << 12) | (b << 8) | (c << 4) | d;
    }

    // The high bit of each of eight bytes (the first in the lowest) that is
    // not printable ASCII, or is a quotation mark or a reverse solidus. The
    // usual bit tricks: a borrow or carry may flag a byte after a flagged one,
    // so only the lowest flag is exact, which is the one used.
    static std::uint64_t specialBytes(std::uint64_t bytes) {
        constexpr std::uint64_t ones = ~std::uint64_t(0) / 255;
        constexpr std::uint64_t highs = ones * 0x80;
        const auto anyZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        const std::uint64_t below = (bytes - ones * 0x20) & ~bytes & highs;
        const std::uint64_t above = ((bytes + ones * (127 - 0x7e)) | bytes) & highs;
        return below | above | anyZero(bytes ^ (ones * '"')) | anyZero(bytes ^ (ones * '\\'));
    }

    bool string(std::string_view* content) {
        if (!take('"'))
            return false;
        // A cursor of its own: the member would be stored back at every step.
        const char* const text = text_.data();
        const std::size_t size = text_.size();
        const std::size_t begin = at_;
        std::size_t at = at_;
        for (;;) {
            // Plain bytes are passed eight at a time, up to the first other.
            while (size - at >= 8) {
                std::uint64_t bytes;
                std::memcpy(&bytes, text + at, 8); // little-endian (bits.h): first byte lowest
                if (const std::uint64_t special = specialBytes(bytes)) {
                    at += static_cast<std::size_t>(lowestSetBit(special)) / 8;
                    break;
                }
                at += 8;
            }
            if (at >= size)
                return false;
            const unsigned char c = static_cast<unsigned char>(text[at]);
            if (c == '"')
                break;
            if (c != '\\') {
                if (c < 0x20 || c > 0x7e)
                    return false; // raw control characters and non-ASCII bytes
                ++at;             // the last few bytes of the text, one at a time
                continue;
            }
            // Escapes, most often a run of \u for the characters of a name.
            do {
                if (!escape(&at))
                    return false;
            } while (at < size && text[at] == '\\');
        }
        if (content)
            *content = text_.substr(begin, at - begin);
        at_ = at + 1;
        return true;
    }

    // Passes the escape at `*at` when it is as written.
    bool escape(std::size_t* at) const {
        const long unit = unitAt(*at);
        if (unit >= 0) {
            // The usual case first: a character beyond ASCII, not a surrogate.
            if (unit >= 0x7f && (unit < 0xd800 || unit > 0xdfff)) {
                *at += 6;
                return true;
            }
            // Only what has no other form is written as \u; a low surrogate
            // never stands alone, a high one only before a low one.
            if (unit >= 0xd800 && unit <= 0xdbff) {
                const long low = unitAt(*at + 6);
                if (low < 0xdc00 || low > 0xdfff)
                    return false;
                *at += 12;
                return true;
            }
            if (unit >= 0xdc00 || (unit >= 0x20 && unit <= 0x7e) || unit == '\b' || unit == '\f' ||
                unit == '\n' || unit == '\r' || unit == '\t')
                return false;
            *at += 6;
            return true;
        }
        if (*at + 1 >= text_.size())
            return false;
        switch (text_[*at + 1]) {
        case '"':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            *at += 2;
            return true;
        default:
            return false;
        }
    }

    // No name twice: a full read would keep one, and the text would change.
    template <typename NameAt> static bool distinct(std::size_t count, const NameAt& nameAt) {
        if (count <= 8) {
            for (std::size_t i = 0; i < count; ++i)
                for (std::size_t j = i + 1; j < count; ++j)
                    if (nameAt(i) == nameAt(j))
                        return false;
            return true;
        }
        return NameIndex::allDistinct(count, nameAt);
    }
    static bool distinct(const std::vector<std::string_view>& keys) {
        return distinct(keys.size(), [&](std::size_t i) { return keys[i]; });
    }
    // The entries' names, from where the layout keeps them, by the hashes
    // taken as they were read.
    bool distinctEntries() const {
        return NameIndex::allDistinctHashed(entryHashes_, [&](std::size_t i) {
            const CanonicalLayout::Place name = layout_.entries[i].name;
            return text_.substr(name.begin, name.end - name.begin);
        });
    }

    std::string_view text_;
    std::string_view entriesOf_;
    std::string_view listsOf_;
    std::vector<std::uint32_t> entryHashes_; // of the entries' names, in order
    std::size_t deepest_;
    std::size_t at_ = 0;
    CanonicalLayout layout_;
};

} // namespace

std::optional<CanonicalLayout> scanCanonical(std::string_view text, std::string_view entriesOf,
                                             std::size_t deepest, std::string_view listsOf) {
    // Every change in the text and every look in place starts here.
    if (!fastPathsOn())
        return std::nullopt;
    return Scanner(text, entriesOf, listsOf, deepest).run();
}

std::string writtenName(std::string_view name) {
    const std::string quoted = serialise(boost::json::string(name.data(), name.size()));
    return quoted.substr(1, quoted.size() - 2);
}

namespace {

template <class Utf8> void appendWrittenTextTo(std::string_view written, Utf8* utf8) {
    const auto unitAt = [&](std::size_t at) {
        char32_t unit = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i)
            unit = (unit << 4) | kHexDigit[static_cast<unsigned char>(written[i])];
        return unit;
    };
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = written.find('\\', from);
        utf8->append(written.substr(from, at - from));
        if (at == std::string_view::npos)
            return;
        const char kind = written[at + 1];
        if (kind != 'u') {
            // \b \f \n \r \t, or a quotation mark or reverse solidus as itself.
            constexpr std::string_view kLetters = "bfnrt";
            constexpr std::string_view kMeant = "\b\f\n\r\t";
            const std::size_t letter = kLetters.find(kind);
            utf8->push_back(letter == std::string_view::npos ? kind : kMeant[letter]);
            from = at + 2;
            continue;
        }
        char32_t point = unitAt(at);
        from = at + 6;
        if (point >= 0xd800 && point <= 0xdbff) { // always before a low surrogate here
            point = 0x10000 + ((point - 0xd800) << 10) + (unitAt(from) - 0xdc00);
            from += 6;
        }
        appendUtf8(point, utf8);
    }
}

} // namespace

void appendWrittenText(std::string_view written, std::string* utf8) {
    appendWrittenTextTo(written, utf8);
}

void appendWrittenText(std::string_view written, BigString* utf8) {
    appendWrittenTextTo(written, utf8);
}
