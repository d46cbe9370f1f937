#pragma once

#include "bigmemory.h"
#include "namelist.h"
#include "utf8.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// data.json as the program keeps it in memory: every distinct text once, in
// one buffer, and the lists as numbers of texts. A million files take about
// half the file's size, where a parsed JSON value takes two and a half
// times it; and a change of every file (a tag deleted) moves numbers, not
// values. It holds only a database of the shape the program writes: the four
// members, in any order, each a list of texts or an object of such lists,
// no key twice in an object. A file of any other shape is not kept so.

using TextId = std::uint32_t;
using IdArray = BigArray<TextId>;

// Each distinct text once, found by its bytes.
class TextTable {
public:
    TextId intern(std::string_view text);
    // The numbers of every text of `batch`, in order, in `ids`.
    void internAll(const NameList& batch, IdArray& ids);
    static constexpr TextId kNone = ~TextId(0);
    // The numbers of the texts [from, to) of `names`, in `ids`, kNone for
    // one the table does not hold. The table is only read: several threads
    // may look at once while none adds.
    void findAll(const NameList& names, std::size_t from, std::size_t to, TextId* ids) const;
    // The text's number; none when the table does not hold it.
    std::optional<TextId> find(std::string_view text) const;
    std::optional<TextId> find(const QString& text) const;
    std::string_view text(TextId id) const {
        const std::size_t begin = id == 0 ? 0 : ends_[id - 1];
        return std::string_view(bytes_.data() + begin, ends_[id] - begin);
    }
    // Asks for the text's bytes to be fetched into the caches, for a look soon.
    void prefetch(TextId id) const {
        __builtin_prefetch(&ends_[id]);
        __builtin_prefetch(bytes_.data() + (id ? ends_[id - 1] : 0));
    }
    QString qtext(TextId id) const {
        const std::string_view bytes = text(id);
        return textOfUtf8(bytes.data(), int(bytes.size()));
    }
    // The size of the text in the written form, quotation marks included.
    std::size_t writtenSize(TextId id) const { return writtenSizes_[id]; }
    std::size_t size() const { return ends_.size(); }

private:
    std::size_t slotOf(std::string_view text, std::size_t hash) const;
    static std::uint64_t slotFor(TextId id, std::size_t hash) {
        return (std::uint64_t(hash) >> 32 << 32) | (std::uint64_t(id) + 1);
    }
    void grow();

    // Every text, one after the other, and where each ends.
    BigArray<char> bytes_;
    BigArray<std::uint32_t> ends_;
    BigArray<std::uint32_t> writtenSizes_;
    BigArray<std::uint64_t> slots_;
};

// A run of text numbers, as stored.
struct IdSpan {
    const TextId* first = nullptr;
    std::size_t count = 0;
    const TextId* begin() const { return first; }
    const TextId* end() const { return first + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    TextId operator[](std::size_t i) const { return first[i]; }
    bool holds(TextId id) const;
};

// An object whose members are lists of texts (`mark`, `file`), in stored
// order. The lists share one pool: a list that grows is written again at
// its end, and the pool is packed when half of it is no longer used.
class ListMap {
public:
    std::size_t size() const { return keys_.size(); }
    TextId keyAt(std::size_t place) const { return keys_[place]; }
    IdSpan listAt(std::size_t place) const {
        return {pool_.data() + begins_[place], sizes_[place]};
    }
    // The place of the member named `key`; none when there is no such member.
    std::optional<std::size_t> placeOf(TextId key) const {
        if (key >= places_.size() || places_[key] == 0)
            return std::nullopt;
        return std::size_t(places_[key] - 1);
    }
    std::optional<std::size_t> placeOf(std::optional<TextId> key) const {
        return key ? placeOf(*key) : std::nullopt;
    }

    // A member added last; false, and nothing added, when `key` is one already.
    bool add(TextId key, const std::vector<TextId>& list = {});
    bool add(TextId key, IdSpan list);
    void setList(std::size_t place, const std::vector<TextId>& list);
    void append(std::size_t place, const std::vector<TextId>& more);
    // The members for which `drop(place)` holds go; the others keep their order.
    template <class Drop> void eraseIf(const Drop& drop) {
        std::size_t kept = 0;
        for (std::size_t place = 0; place < keys_.size(); ++place) {
            if (drop(place)) {
                unused_ += sizes_[place];
                continue;
            }
            keys_[kept] = keys_[place];
            begins_[kept] = begins_[place];
            sizes_[kept] = sizes_[place];
            ++kept;
        }
        if (kept == keys_.size())
            return;
        keys_.resize(kept);
        begins_.resize(kept);
        sizes_.resize(kept);
        reindex();
        packWhenSparse();
    }
    // The members with their names changed by `rename`, where the new name
    // of one is that of a member before it, that one goes.
    template <class Rename> void renameKeys(const Rename& rename) {
        for (TextId& key : keys_)
            key = rename(key);
        std::vector<bool> seen;
        std::vector<bool> repeated(keys_.size());
        bool any = false;
        for (std::size_t place = 0; place < keys_.size(); ++place) {
            if (keys_[place] >= seen.size())
                seen.resize(std::size_t(keys_[place]) + 1);
            repeated[place] = seen[keys_[place]];
            any = any || repeated[place];
            seen[keys_[place]] = true;
        }
        if (any)
            eraseIf([&](std::size_t place) { return repeated[place]; });
        else
            reindex();
    }
    void clear();

private:
    void reindex();
    void packWhenSparse();
    void place(std::size_t at);

    IdArray keys_;
    BigArray<std::uint64_t> begins_;
    BigArray<std::uint32_t> sizes_;
    IdArray pool_;
    std::size_t unused_ = 0;
    BigArray<std::uint32_t> places_; // by text number: place + 1, 0 for none
};

struct CompactDatabase {
    enum class Member : std::uint8_t { MarkAll, FileAll, Mark, File };

    std::array<Member, 4> order{}; // as the file holds them
    TextTable texts;
    IdArray markAll;
    IdArray fileAll;
    ListMap mark;
    ListMap file;
};

// Reads `path` into a CompactDatabase: none when the file is missing, cannot
// be read, is no JSON, or is of another shape. Whoever asked then reads the
// file as it always does, and gives that reading's answer or error.
// The names in the lists of `mark` and `file` are looked up, on several
// threads, each time `lookUpEvery` bytes of them have been read (and at each
// member's end); a test makes it small to look up after every list.
constexpr std::size_t kLookUpEvery = 4 << 20;
std::unique_ptr<CompactDatabase> readCompact(const QString& path,
                                             std::size_t lookUpEvery = kLookUpEvery);

// The text of `database` in the written form (as serialise() writes the
// same database parsed): laid out first, so that its size is known, then
// made by up to `threads` threads straight into room of that size, such as
// the new file's own pages.
class WrittenTextLayout {
public:
    WrittenTextLayout(const CompactDatabase& database, unsigned threads);
    ~WrittenTextLayout();
    std::size_t size() const;
    // Writes the size() bytes at `at`; the database must not change meanwhile.
    void writeInto(char* at) const;

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};
