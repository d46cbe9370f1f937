/*
 * Keeps a tag database as numbered texts and lists of those numbers, reads it from JSON and writes
 * it back. The text table gives equal texts one number, and the list maps hold a pool of numbers
 * with a place for each key. The reader feeds parser events to a builder, which accepts one shape
 * only and looks up names on other threads while parsing continues; the table may not gain texts
 * while such a look runs. Writing first measures pieces, then fills them in parallel, so the
 * database must stay unchanged between the two.
 */
#include "compactdatabase.h"

#include "jsontext.h"
#include "onthreads.h"
#include "parsehandler.h"
#include "pieceparse.h"
#include "storelimits.h"
#include "writtenitems.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <boost/json/basic_parser_impl.hpp>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

// --- TextTable ---

namespace {

std::size_t hashOf(std::string_view text) {
    return std::hash<std::string_view>()(text);
}

} // namespace

// A slot holds the text's number + 1 in its low half (0: free), and the high
// half of its hash in its high half: most texts that are not the one looked
// for are told apart without reading them.
std::size_t TextTable::slotOf(std::string_view text, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t high = std::uint64_t(hash) >> 32 << 32;
    // Linear probing ends at the text's own slot or at the first free one, where the text would
    // go; callers tell the two apart by the zero. It ends at all because intern keeps at least
    // half of the slots free. The table must not be empty here, or the mask would wrap round.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t held = slots_[slot];
        if (held == 0 ||
            ((held & ~std::uint64_t(0xffffffff)) == high && this->text(TextId((held & 0xffffffff) - 1)) == text))
            return slot;
    }
}

void TextTable::grow() {
    // The size starts at 1024 and doubles, so it stays a power of two, which the masks used for
    // probing need.
    slots_.assign(std::max<std::size_t>(slots_.size() * 2, 1024), 0);
    // The texts keep their numbers and bytes; only the slots are made again, since a new mask
    // sends a hash to another slot. All texts differ, so each look ends at a free slot.
    for (std::size_t id = 0; id < size(); ++id) {
        const std::string_view held = text(TextId(id));
        const std::size_t hash = hashOf(held);
        slots_[slotOf(held, hash)] = slotFor(TextId(id), hash);
    }
}

TextId TextTable::intern(std::string_view text) {
    // Counts the text as if it were new, so that the table is at most half full afterwards: 1024
    // slots take 512 texts, and the 513th (513 * 2 = 1026) makes it grow. This comes before
    // slotOf, because growing would make a slot found earlier wrong, and a table without slots
    // cannot be probed.
    if ((size() + 1) * 2 > slots_.size())
        grow();
    const std::size_t hash = hashOf(text);
    const std::size_t slot = slotOf(text, hash);
    if (slots_[slot] != 0)
        return TextId((slots_[slot] & 0xffffffff) - 1);
    const TextId id = TextId(size());
    // Texts lie end to end in bytes_, and ends_ marks where each one stops, so the number of a
    // text is its index in ends_. The written size is worked out once here, for the writer to add
    // up later. Ends are stored in 32 bits, so all texts together must stay below 4 GiB.
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    ends_.push_back(std::uint32_t(bytes_.size()));
    writtenSizes_.push_back(std::uint32_t(writtenTextSize(text)));
    slots_[slot] = slotFor(id, hash);
    return id;
}

void TextTable::internAll(const NameList& batch, IdArray& ids) {
    // Room is made for the case that the whole batch is new, which can take more than one
    // doubling. No intern in the loop below then grows the table, so `mask` and the slots fetched
    // ahead stay right.
    while ((size() + batch.size()) * 2 > slots_.size())
        grow();
    // The slots and texts of the texts a little ahead are fetched while one
    // is looked up: a table of a million texts is read from memory, not the
    // caches, and a list of names has each somewhere else in it.
    constexpr std::size_t kSlotsAhead = 16;
    constexpr std::size_t kTextsAhead = 8;
    const std::size_t mask = slots_.size() - 1;
    BigArray<std::size_t> hashes(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i)
        hashes[i] = hashOf(batch.at(i));
    ids.clear();
    ids.reserve(batch.size());
    // The ids come out one for each name in the order of the batch, repeated names included. The
    // hashes kept above serve the fetching only; intern works out its own.
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (i + kSlotsAhead < batch.size())
            __builtin_prefetch(&slots_[hashes[i + kSlotsAhead] & mask]);
        if (i + kTextsAhead < batch.size()) {
            const std::uint64_t held = slots_[hashes[i + kTextsAhead] & mask];
            if (held != 0)
                prefetch(TextId((held & 0xffffffff) - 1));
        }
        ids.push_back(intern(batch.at(i)));
    }
}

// Writes the number of names.at(from) to ids[0] and so on, with kNone for a text the table lacks.
// It changes nothing in the table, so several threads may each take a share of the names, as long
// as nobody interns meanwhile.
void TextTable::findAll(const NameList& names, std::size_t from, std::size_t to,
                        TextId* ids) const {
    if (slots_.empty()) {
        std::fill(ids, ids + (to - from), kNone);
        return;
    }
    // As internAll: the slots and texts a little ahead are fetched meanwhile.
    constexpr std::size_t kAhead = 16;
    const std::size_t mask = slots_.size() - 1;
    // A ring of the next 16 hashes: the entry of name i is read, then reused for name i + 16. With
    // from = 0, entry 3 holds the hash of name 3, then of name 19, so each name is hashed once.
    std::size_t hashes[kAhead];
    for (std::size_t i = from; i < std::min(to, from + kAhead); ++i) {
        hashes[i % kAhead] = hashOf(names.at(i));
        __builtin_prefetch(&slots_[hashes[i % kAhead] & mask]);
    }
    for (std::size_t i = from; i < to; ++i) {
        const std::size_t hash = hashes[i % kAhead];
        if (i + kAhead < to) {
            hashes[i % kAhead] = hashOf(names.at(i + kAhead));
            __builtin_prefetch(&slots_[hashes[i % kAhead] & mask]);
        }
        // Eight names ahead, the slot fetched earlier has likely arrived and tells which text to
        // fetch next. The slot is only the first of the probe, so the guess may be another text;
        // that costs a fetch, not a wrong answer.
        if (i + kAhead / 2 < to) {
            const std::uint64_t held = slots_[hashes[(i + kAhead / 2) % kAhead] & mask];
            if (held != 0)
                prefetch(TextId((held & 0xffffffff) - 1));
        }
        const std::uint64_t found = slots_[slotOf(names.at(i), hash)];
        ids[i - from] = found == 0 ? kNone : TextId((found & 0xffffffff) - 1);
    }
}

std::optional<TextId> TextTable::find(std::string_view text) const {
    if (slots_.empty())
        return std::nullopt;
    const std::uint64_t found = slots_[slotOf(text, hashOf(text))];
    if (found == 0)
        return std::nullopt;
    return TextId((found & 0xffffffff) - 1);
}

std::optional<TextId> TextTable::find(const QString& text) const {
    const QByteArray utf8 = text.toUtf8();
    return find(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

bool IdSpan::holds(TextId id) const {
    return std::find(begin(), end(), id) != end();
}

// --- ListMap ---

bool ListMap::add(TextId key, const std::vector<TextId>& list) {
    return add(key, IdSpan{list.data(), list.size()});
}

// Adds a list under a new key; a key already there gives false and changes nothing. `list` must
// not point into this map's own pool_, which may move as it grows.
bool ListMap::add(TextId key, IdSpan list) {
    if (placeOf(key))
        return false;
    keys_.push_back(key);
    begins_.push_back(pool_.size());
    sizes_.push_back(std::uint32_t(list.size()));
    pool_.insert(pool_.end(), list.begin(), list.end());
    place(keys_.size() - 1);
    return true;
}

// A list that is no longer than before is overwritten in place; a longer one goes to the pool's
// end and leaves its old room behind. Going from 5 ids to 3 adds 2 to unused_, from 5 to 7 adds 5.
// Packing may then move every list, so spans taken from listAt before the call no longer hold.
void ListMap::setList(std::size_t at, const std::vector<TextId>& list) {
    if (list.size() <= sizes_[at]) {
        unused_ += sizes_[at] - list.size();
        std::copy(list.begin(), list.end(), pool_.begin() + std::ptrdiff_t(begins_[at]));
    } else {
        unused_ += sizes_[at];
        begins_[at] = pool_.size();
        pool_.insert(pool_.end(), list.begin(), list.end());
    }
    sizes_[at] = std::uint32_t(list.size());
    packWhenSparse();
}

// Adds ids to the end of one list. A list that already ends the pool grows where it is, so
// repeated additions to the same list do not copy it again.
void ListMap::append(std::size_t at, const std::vector<TextId>& more) {
    if (more.empty())
        return;
    if (begins_[at] + sizes_[at] != pool_.size()) {
        // Moved to the pool's end, where it can grow.
        const IdSpan list = listAt(at);
        // Copied out first: inserting a vector's own elements into it is not allowed, as the pool
        // may move while it grows.
        const std::vector<TextId> moved(list.begin(), list.end());
        unused_ += sizes_[at];
        begins_[at] = pool_.size();
        pool_.insert(pool_.end(), moved.begin(), moved.end());
    }
    pool_.insert(pool_.end(), more.begin(), more.end());
    sizes_[at] += std::uint32_t(more.size());
    packWhenSparse();
}

void ListMap::clear() {
    keys_.clear();
    begins_.clear();
    sizes_.clear();
    pool_.clear();
    unused_ = 0;
    places_.clear();
}

void ListMap::place(std::size_t at) {
    // places_ is indexed by the key's number and holds the position + 1, with 0 for a key that is
    // absent. It at least doubles when it grows, so keys coming in rising order do not resize it
    // each time: key 10 with 8 places makes 16, key 40 makes 41.
    if (keys_[at] >= places_.size())
        places_.resize(std::max<std::size_t>(std::size_t(keys_[at]) + 1, places_.size() * 2), 0);
    places_[keys_[at]] = std::uint32_t(at + 1);
}

void ListMap::reindex() {
    // Zeroed first, so that a key no longer in keys_ is not found at its old position.
    std::fill(places_.begin(), places_.end(), 0);
    for (std::size_t at = 0; at < keys_.size(); ++at)
        place(at);
}

void ListMap::packWhenSparse() {
    // Packs only when more than half of a pool of at least 4096 ids is unused: of 10000 ids, 5000
    // unused are left alone and 5001 are not. The copying is thus paid for by the many changes
    // that went before it.
    if (unused_ * 2 <= pool_.size() || pool_.size() < 4096)
        return;
    IdArray packed;
    packed.reserve(pool_.size() - unused_);
    for (std::size_t at = 0; at < keys_.size(); ++at) {
        // The span is taken before begins_ is overwritten, and reads the old pool, which stays in
        // place until the swap.
        const IdSpan list = listAt(at);
        begins_[at] = packed.size();
        packed.insert(packed.end(), list.begin(), list.end());
    }
    pool_.swap(packed);
    unused_ = 0;
}

// --- reading ---

namespace {

using boost::system::error_code;
using Member = CompactDatabase::Member;

// Builds the database from the parser's events, and stops at the first that
// the shape does not allow.
class CompactBuilder : public ParseHandler {
public:
    CompactBuilder(CompactDatabase& database, std::size_t lookUpEvery)
        : db_(database), lookUpEvery_(lookUpEvery) {}

    bool on_object_begin(error_code& error) {
        // An object may stand only at the top or as the value of `mark` or `file`; anywhere else
        // the document is refused.
        if (depth_ == 0 || (depth_ == 1 && (member_ == Member::Mark || member_ == Member::File)))
            return enter(error);
        return refuse(error);
    }
    bool on_object_end(std::size_t, error_code& error) {
        // All four members have to be there; on_key refuses repeated ones, so a count of four is
        // enough.
        if (depth_ == 1 && seen_ != 4)
            return refuse(error);
        // The end of `mark` or `file` sends off the names still gathered and waits for them. No
        // look is then under way when the next member starts, so a following `mark_all` or
        // `file_all` can intern its texts freely.
        if (depth_ == 2 && !(lookUpPending() && finishLookUp()))
            return refuse(error); // a key twice
        --depth_;
        return true;
    }
    bool on_array_begin(error_code& error) {
        if ((depth_ == 1 && (member_ == Member::MarkAll || member_ == Member::FileAll)) ||
            (depth_ == 2 && (member_ == Member::Mark || member_ == Member::File))) {
            list_.clear();
            return enter(error);
        }
        return refuse(error);
    }
    bool on_array_end(std::size_t, error_code& error) {
        if (depth_ == 3) {
            // Only the count is kept, as the names of consecutive lists lie one after another in
            // pending_. An empty list still gets its entry, so its key is not lost.
            pendingLists_.emplace_back(key_, std::uint32_t(pending_.size() - listBegin_));
            listBegin_ = pending_.size();
            --depth_;
            // Checked between lists, never inside one, so the ids of a list all come from the same
            // look. A lookUpEvery of 0 starts a look after each list.
            if (pending_.bytes.size() >= lookUpEvery_ && !lookUpPending())
                return refuse(error); // a key twice
            return true;
        }
        db_.texts.internAll(batch_, list_);
        batch_ = NameList();
        (member_ == Member::MarkAll ? db_.markAll : db_.fileAll) = std::move(list_);
        list_ = {};
        --depth_;
        return true;
    }
    bool on_key_part(boost::json::string_view part, std::size_t, error_code&) {
        return gather(part);
    }
    bool on_key(boost::json::string_view last, std::size_t, error_code& error) {
        const std::string_view name = whole(last);
        if (depth_ == 1) {
            static const std::pair<std::string_view, Member> kMembers[] = {
                {"mark_all", Member::MarkAll},
                {"file_all", Member::FileAll},
                {"mark", Member::Mark},
                {"file", Member::File}};
            for (const auto& [known, member] : kMembers)
                if (name == known) {
                    const unsigned bit = 1u << unsigned(member);
                    if (seenMembers_ & bit)
                        return refuse(error);
                    seenMembers_ |= bit;
                    member_ = member;
                    // The order of the members is kept so that writing can put them back in the
                    // same order.
                    db_.order[seen_++] = member;
                    parts_.clear();
                    return true;
                }
            return refuse(error);
        }
        // Keys are numbered at once, while their lists wait in pending_; a repeated key is
        // therefore noticed only when the lists are filed.
        const std::optional<TextId> key = keyNamed(name);
        if (!key)
            return refuse(error);
        key_ = *key;
        parts_.clear();
        return true;
    }
    bool on_string_part(boost::json::string_view part, std::size_t, error_code&) {
        return gather(part);
    }
    bool on_string(boost::json::string_view last, std::size_t, error_code& error) {
        const bool inList = (depth_ == 2 && (member_ == Member::MarkAll ||
                                             member_ == Member::FileAll)) ||
                            depth_ == 3;
        if (!inList)
            return refuse(error);
        (depth_ == 3 ? pending_ : batch_).append(whole(last));
        parts_.clear();
        return true;
    }
    bool on_int64(std::int64_t, boost::json::string_view, error_code& error) {
        return refuse(error);
    }
    bool on_uint64(std::uint64_t, boost::json::string_view, error_code& error) {
        return refuse(error);
    }
    bool on_double(double, boost::json::string_view, error_code& error) { return refuse(error); }
    bool on_bool(bool, error_code& error) { return refuse(error); }
    bool on_null(error_code& error) { return refuse(error); }

private:
    ListMap& map() { return member_ == Member::Mark ? db_.mark : db_.file; }

    // The lists of `mark` and `file` hold names that file_all and mark_all
    // mostly brought already, each one look in a table far larger than the
    // caches. They are gathered, a few megabytes at a time, and looked up
    // on several threads while the parser reads on; those not found are
    // added after, in order, while no look is under way.
    void startLookUp() {
        // The buffers go back and forth, and keep their room.
        std::swap(looked_, pending_);
        std::swap(lookedLists_, pendingLists_);
        lookedMap_ = &map();
        pending_.bytes.clear();
        pending_.ends.clear();
        pendingLists_.clear();
        listBegin_ = 0;
        looking_ = std::async(std::launch::async, [this] {
            const std::size_t count = looked_.size();
            lookedIds_.resize(count);
            // One thread for up to 16383 names and one more for each further 16384, at most 8.
            // 40000 names make 1 + 2 = 3 shares, 0 to 13333, 13333 to 26666 and 26666 to 40000,
            // the first done by this task's own thread.
            const std::size_t threads =
                std::min<std::size_t>(kLookingThreads, 1 + count / kNamesForEachThread);
            const auto share = [&](std::size_t part) {
                const std::size_t from = count * part / threads;
                const std::size_t to = count * (part + 1) / threads;
                db_.texts.findAll(looked_, from, to, lookedIds_.data() + from);
            };
            std::vector<std::thread> helpers;
            for (std::size_t part = 1; part < threads; ++part)
                helpers.emplace_back(share, part);
            share(0);
            for (std::thread& helper : helpers)
                helper.join();
        });
    }
    // Waits for the look under way, if any, and files its lists; false for
    // a key twice.
    bool finishLookUp() {
        if (!looking_.valid())
            return true;
        looking_.get();
        // Adding is allowed again now that the look has ended. A new name that occurs twice was
        // missed twice, but the second intern finds what the first one added, so both get one
        // number.
        for (std::size_t i = 0; i < lookedIds_.size(); ++i)
            if (lookedIds_[i] == TextTable::kNone)
                lookedIds_[i] = db_.texts.intern(looked_.at(i));
        std::size_t at = 0;
        bool added = true;
        for (const auto& [key, size] : lookedLists_) {
            // The ids lie list after list, so each size leads to the start of the next one. After
            // a repeated key nothing more is added, and the false answer makes the whole reading
            // fail.
            added = added && lookedMap_->add(key, IdSpan{lookedIds_.data() + at, size});
            at += size;
        }
        return added;
    }
    bool lookUpPending() {
        if (!finishLookUp())
            return false;
        startLookUp();
        return true;
    }
    // A key of `mark` or `file`: the keys of `file` mostly come in the order
    // of `file_all`. Only a new one is added, once no look is under way.
    std::optional<TextId> keyNamed(std::string_view name) {
        // With `file_all` freshly numbered 5, 6, 7, the key after number 5 is guessed to be 6 and
        // takes one comparison instead of a probe. A wrong guess falls through to the ordinary
        // look, which only reads and may run beside the one under way.
        const TextId guess = key_ + 1;
        if (guess < db_.texts.size() && db_.texts.text(guess) == name)
            return guess;
        if (const std::optional<TextId> found = db_.texts.find(name))
            return found;
        if (!finishLookUp())
            return std::nullopt; // a key twice
        return db_.texts.intern(name);
    }

    bool enter(error_code&) {
        ++depth_;
        return true;
    }
    static bool refuse(error_code& error) {
        error = boost::json::error::syntax;
        return false;
    }
    bool gather(boost::json::string_view part) {
        parts_.append(part.data(), part.size());
        return true;
    }
    // The parser may hand over a long or escaped text in parts. A text that came whole is used
    // where it lies, without a copy; otherwise the view points into parts_, so callers clear that
    // only once they are done with the view.
    std::string_view whole(boost::json::string_view last) {
        if (parts_.empty())
            return {last.data(), last.size()};
        parts_.append(last.data(), last.size());
        return parts_;
    }

    CompactDatabase& db_;
    const std::size_t lookUpEvery_;
    // 0 is outside the document, 1 in the top object, 2 in the list of `mark_all` or `file_all` or
    // in the object of `mark` or `file`, and 3 in the list of one of their keys.
    int depth_ = 0;
    int seen_ = 0;
    unsigned seenMembers_ = 0;
    Member member_ = Member::MarkAll;
    TextId key_ = 0;
    NameList batch_; // the texts of the list being read, looked up at its end
    // The names of the lists of `mark` or `file` read since the last look,
    // and each list's key and size.
    static constexpr std::size_t kLookingThreads = 8;
    static constexpr std::size_t kNamesForEachThread = 16384;
    NameList pending_;
    std::vector<std::pair<TextId, std::uint32_t>> pendingLists_;
    std::size_t listBegin_ = 0;
    // The names being looked up, their lists, the numbers found, and the
    // map they go to; the look last, so that it ends before the rest goes.
    NameList looked_;
    std::vector<std::pair<TextId, std::uint32_t>> lookedLists_;
    std::vector<TextId> lookedIds_;
    ListMap* lookedMap_ = nullptr;
    std::future<void> looking_;
    IdArray list_;
    std::string parts_;
};

} // namespace

// Gives null for whatever it cannot take: no regular file, one too large or not to be opened,
// broken JSON, or JSON of another shape. A database read halfway is dropped, not returned.
std::unique_ptr<CompactDatabase> readCompact(const QString& path, std::size_t lookUpEvery) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kLargestDataFile)
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // Made before the parser, so it is destroyed after it: when reading stops early, the builder's
    // future first waits for a look that still reads this database's texts.
    auto database = std::make_unique<CompactDatabase>();
    boost::json::parse_options options;
    options.max_depth = 4;
    boost::json::basic_parser<CompactBuilder> parser(options, *database, lookUpEvery);
    const PieceParse read = parseInPieces(
        file,
        [&](const char* data, std::size_t size, error_code& error) {
            // The parser stops where the document ends, so bytes left over are something other
            // than white space after it.
            const std::size_t used = parser.write_some(true, data, size, error);
            if (!error && used < size)
                error = boost::json::error::extra_data;
            return used;
        },
        [&](error_code& error) {
            // Tells the parser that no more input comes, since a document cut short shows no error
            // until then.
            parser.write_some(false, nullptr, 0, error);
            if (!error && !parser.done())
                error = boost::json::error::incomplete;
        });
    if (read.end != PieceParse::End::Parsed)
        return nullptr;
    return database;
}

// --- writing ---

namespace {

// The written form in pieces: the brackets, names and separators between the
// members as they are, and runs of a member's items, each measured first and
// then written at its place by one of the threads.
struct Piece {
    std::string fixed;
    Member member = Member::MarkAll;
    std::size_t begin = 0;
    std::size_t end = 0; // begin == end: `fixed` only
    std::size_t size = 0;
};

class TextWriter {
public:
    explicit TextWriter(const CompactDatabase& database) : db_(database) {}

    // Two brackets, the separators between the names, and the names as written: three names of 5,
    // 6 and 7 bytes make 2 + 18 and two separators. It has to agree to the byte with writeList,
    // because the place of every later piece rests on it.
    std::size_t listSize(IdSpan list) const {
        std::size_t size = 2 + (list.empty() ? 0 : (list.size() - 1) * kItemSeparator.size());
        for (const TextId id : list)
            size += db_.texts.writtenSize(id);
        return size;
    }
    char* writeList(char* out, IdSpan list) const {
        // The names of a list of `mark` lie all over the table.
        constexpr std::size_t kAhead = 8;
        *out++ = '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i + kAhead < list.size())
                db_.texts.prefetch(list[i + kAhead]);
            if (i > 0)
                out = separator(out);
            out = writeText(out, db_.texts.text(list[i]));
        }
        *out++ = ']';
        return out;
    }

    // Items [begin, end) of a member: each after a separator but the first.
    std::size_t itemsSize(const Piece& piece) const {
        std::size_t size = 0;
        for (std::size_t i = piece.begin; i < piece.end; ++i) {
            // `i` counts within the member, not the piece: a run that starts at item 100 begins
            // with the separator that joins it to the run before.
            size += i > 0 ? kItemSeparator.size() : 0;
            if (const ListMap* map = mapOf(piece.member))
                size += db_.texts.writtenSize(map->keyAt(i)) + kNameSeparator.size() +
                        listSize(map->listAt(i));
            else
                size += db_.texts.writtenSize((*listOf(piece.member))[i]);
        }
        return size;
    }
    char* writeItems(char* out, const Piece& piece) const {
        for (std::size_t i = piece.begin; i < piece.end; ++i) {
            if (i > 0)
                out = separator(out);
            if (const ListMap* map = mapOf(piece.member)) {
                out = writeText(out, db_.texts.text(map->keyAt(i)));
                std::memcpy(out, kNameSeparator.data(), kNameSeparator.size());
                out = writeList(out + kNameSeparator.size(), map->listAt(i));
            } else {
                out = writeText(out, db_.texts.text((*listOf(piece.member))[i]));
            }
        }
        return out;
    }

    // How many items a member has, and about how much each weighs.
    std::size_t countOf(Member member) const {
        const ListMap* map = mapOf(member);
        return map ? map->size() : listOf(member)->size();
    }
    // A rough measure for sharing out the work, cheaper than the exact size: a key with 3 names
    // weighs 5, a name of a plain list 1.
    std::size_t weightAt(Member member, std::size_t i) const {
        const ListMap* map = mapOf(member);
        return map ? 2 + map->listAt(i).size() : 1;
    }

private:
    static char* separator(char* out) {
        std::memcpy(out, kItemSeparator.data(), kItemSeparator.size());
        return out + kItemSeparator.size();
    }
    const ListMap* mapOf(Member member) const {
        return member == Member::Mark ? &db_.mark : member == Member::File ? &db_.file : nullptr;
    }
    const IdArray* listOf(Member member) const {
        return member == Member::MarkAll ? &db_.markAll : &db_.fileAll;
    }

    const CompactDatabase& db_;
};

} // namespace

struct WrittenTextLayout::Plan {
    explicit Plan(const CompactDatabase& database) : writer(database) {}
    TextWriter writer;
    unsigned threads = 1;
    std::vector<Piece> pieces;
    std::vector<std::size_t> at; // where each piece begins, and the end
};

// Cuts the text into pieces and measures them; nothing is written yet. The plan refers to
// `database` rather than copying it, so it has to outlive this layout.
WrittenTextLayout::WrittenTextLayout(const CompactDatabase& database, unsigned threads)
    : plan_(std::make_unique<Plan>(database)) {
    const TextWriter& writer = plan_->writer;
    // Indexed by the Member's value, so the names must stand in the order of that enum, whatever
    // order the database has its members in.
    static const char* const kNames[] = {"mark_all", "file_all", "mark", "file"};

    std::size_t weight = 0;
    for (const Member member : database.order)
        for (std::size_t i = 0; i < writer.countOf(member); ++i)
            weight += writer.weightAt(member, i);
    constexpr std::size_t kItemsPerThread = std::size_t(1) << 16;
    threads = threadsFor(weight, kItemsPerThread, threads);
    // About four runs for each thread, so that one with heavy items does not keep the rest
    // waiting. A weight of 330000 on 8 threads gives 330000 / 33 = 10000 a run; below 4096 a run
    // is not worth handing out.
    const std::size_t run = std::max<std::size_t>(4096, weight / (std::size_t(threads) * 4 + 1));

    std::vector<Piece>& pieces = plan_->pieces;
    std::string fixed = "{";
    for (std::size_t m = 0; m < database.order.size(); ++m) {
        const Member member = database.order[m];
        const bool isMap = member == Member::Mark || member == Member::File;
        if (m > 0)
            fixed += kItemSeparator;
        fixed += '"';
        fixed += kNames[int(member)];
        fixed += '"';
        fixed += kNameSeparator;
        fixed += isMap ? '{' : '[';
        pieces.push_back({std::move(fixed), member, 0, 0, 0});
        // A string moved from may hold anything, so it is emptied before the closing bracket goes
        // in. That bracket shares a piece with the next member's name; an empty member thus gets
        // no run, just its two brackets.
        fixed.clear();
        const std::size_t count = writer.countOf(member);
        std::size_t begin = 0;
        std::size_t weighed = 0;
        for (std::size_t i = 0; i < count; ++i) {
            weighed += writer.weightAt(member, i);
            // A run closes with the item that reaches the weight, so one huge list is not split.
            // The last item closes whatever is left, and a run therefore has at least one item,
            // which keeps it apart from a fixed piece with begin == end.
            if (weighed >= run || i + 1 == count) {
                pieces.push_back({{}, member, begin, i + 1, 0});
                begin = i + 1;
                weighed = 0;
            }
        }
        fixed += isMap ? '}' : ']';
    }
    fixed += '}';
    pieces.push_back({std::move(fixed), Member::MarkAll, 0, 0, 0});

    onThreads(pieces.size(), threads, [&](std::size_t i) {
        Piece& piece = pieces[i];
        piece.size = piece.begin == piece.end ? piece.fixed.size() : writer.itemsSize(piece);
    });
    std::vector<std::size_t>& at = plan_->at;
    at.assign(pieces.size() + 1, 0);
    // Needs all the sizes, so it follows the measuring: sizes 13, 400 and 5 give places 0, 13, 413
    // and the end 418, which is the size of the whole text.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        at[i + 1] = at[i] + pieces[i].size;
    plan_->threads = threads;
}

// Defined here because destroying the plan needs the full type of Plan, which this source file
// defines.
WrittenTextLayout::~WrittenTextLayout() = default;

std::size_t WrittenTextLayout::size() const {
    return plan_->at.back();
}

// `block` must have room for size() bytes; no ending zero is added. The pieces do not overlap, so
// the threads write without a lock and in any order.
void WrittenTextLayout::writeInto(char* block) const {
    const Plan& plan = *plan_;
    onThreads(plan.pieces.size(), plan.threads, [&](std::size_t i) {
        const Piece& piece = plan.pieces[i];
        if (piece.begin == piece.end)
            std::memcpy(block + plan.at[i], piece.fixed.data(), piece.fixed.size());
        else
            plan.writer.writeItems(block + plan.at[i], piece);
    });
}
