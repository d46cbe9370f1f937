#include "textdelta.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The blocks matched between the common start and end: long enough that
// a match is rarely chance, short enough that a change between two matches
// costs few bytes.
constexpr std::size_t kBlock = 32;
constexpr std::uint64_t kRollFactor = 0x100000001b3ULL;
// Bytes that match nothing are put out once this many wait, all but the
// last ones.
constexpr std::size_t kLongLiteral = std::size_t(1) << 20;
constexpr std::size_t kLiteralKept = std::size_t(64) << 10;
// A match at least this long is taken as found.
constexpr std::size_t kLongMatch = 8 * kBlock;
// Where two texts part, how they are brought together again: a probe of
// the target's bytes, looked for this far on in the base, from this far on
// in the target.
constexpr std::size_t kProbe = 32;
// A probe found is taken where the texts agree for this many bytes from it;
// this many places of it are tried.
constexpr std::size_t kSureAgreement = 128;
constexpr std::size_t kTries = 8;
constexpr std::size_t kProbeStep = 16;
constexpr std::size_t kNearBase = std::size_t(256) << 10;
constexpr std::size_t kNearTarget = std::size_t(64) << 10;

std::size_t commonStart(const char* a, const char* b, std::size_t limit) {
    std::size_t n = 0;
    while (n + 8 <= limit && std::memcmp(a + n, b + n, 8) == 0)
        n += 8;
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

std::size_t commonEnd(const char* aEnd, const char* bEnd, std::size_t limit) {
    std::size_t n = 0;
    while (n + 8 <= limit && std::memcmp(aEnd - n - 8, bEnd - n - 8, 8) == 0)
        n += 8;
    while (n < limit && aEnd[-std::ptrdiff_t(n) - 1] == bEnd[-std::ptrdiff_t(n) - 1])
        ++n;
    return n;
}

std::uint64_t blockHash(const char* block) {
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < kBlock; ++i)
        hash = hash * kRollFactor + static_cast<unsigned char>(block[i]);
    return hash;
}

// Where each block of the base's middle starts, by its hash: open
// addressing, many of the blocks alike kept (data.json repeats its tags), so
// that the one nearest to where the text was being followed is found. Of
// blocks alike, a few dozen are kept, and no look walks far: a text that
// repeats itself throughout costs no more than any other.
constexpr std::size_t kLongestWalk = 512;
constexpr std::size_t kKeptAlike = 64;

class BlockIndex {
public:
    BlockIndex(const char* text, std::size_t begin, std::size_t end) : text_(text) {
        const std::size_t blocks = (end - begin) / kBlock;
        std::size_t capacity = 16;
        while (capacity < blocks * 2)
            capacity *= 2;
        mask_ = capacity - 1;
        slots_.assign(capacity, Slot{});
        for (std::size_t i = 0; i < blocks; ++i) {
            const std::size_t offset = begin + i * kBlock;
            const std::uint64_t hash = blockHash(text + offset);
            std::size_t slot = homeOf(hash);
            std::size_t alike = 0;
            std::size_t walked = 0;
            while (slots_[slot].offsetPlusOne != 0 && walked < kLongestWalk && alike < kKeptAlike) {
                alike += slots_[slot].hash == hash ? 1 : 0;
                slot = (slot + 1) & mask_;
                ++walked;
            }
            if (slots_[slot].offsetPlusOne == 0)
                slots_[slot] = {hash, offset + 1};
        }
    }

    // The base's offset of a block with these bytes, the first at or after
    // `near` of those looked at, or else the last before it; npos for none.
    std::size_t find(std::uint64_t hash, const char* bytes, std::size_t near) const {
        constexpr int kLookedAt = 16;
        std::size_t best = std::size_t(-1);
        int looked = 0;
        std::size_t walked = 0;
        for (std::size_t slot = homeOf(hash);
             slots_[slot].offsetPlusOne != 0 && looked < kLookedAt && walked++ < kLongestWalk;
             slot = (slot + 1) & mask_) {
            if (slots_[slot].hash != hash)
                continue;
            const std::size_t offset = slots_[slot].offsetPlusOne - 1;
            if (std::memcmp(text_ + offset, bytes, kBlock) != 0)
                continue;
            ++looked;
            if (best == std::size_t(-1) || (offset >= near && (best < near || offset < best)) ||
                (offset < near && best < near && offset > best))
                best = offset;
        }
        return best;
    }

private:
    // The rolling hash's low bits follow the bytes' low bits: the slots are
    // taken from its high bits, spread, or blocks alike in those crowd into
    // long runs that every look walks.
    std::size_t homeOf(std::uint64_t hash) const {
        return std::size_t((hash * 0x9e3779b97f4a7c15ULL) >> 32) & mask_;
    }

    struct Slot {
        std::uint64_t hash = 0;
        std::size_t offsetPlusOne = 0;
    };
    const char* text_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// Tells `release` of the bytes passed, a few megabytes at a time.
class Passing {
public:
    explicit Passing(const Release& release) : release_(release) {}
    // The bytes from the last told to `end` were read for the last time.
    void passed(std::size_t end) {
        if (release_ && end >= told_ + kStep) {
            release_(told_, end);
            told_ = end;
        }
    }
    void passedAt(std::size_t from, std::size_t to) {
        if (release_)
            release_(from, to);
    }

private:
    static constexpr std::size_t kStep = std::size_t(8) << 20;
    const Release& release_;
    std::size_t told_ = 0;
};

class DeltaBuilder {
public:
    explicit DeltaBuilder(TextDelta& delta) : delta_(delta) {}
    void copy(std::size_t offset, std::size_t length) {
        if (length == 0)
            return;
        if (!delta_.runs.empty() && delta_.runs.back().copied &&
            delta_.runs.back().offset + delta_.runs.back().length == offset)
            delta_.runs.back().length += length;
        else
            delta_.runs.push_back({true, offset, length});
    }
    void literal(const char* bytes, std::size_t length) {
        if (length == 0)
            return;
        const std::size_t offset = std::size_t(delta_.literals.size());
        delta_.literals.append(bytes, int(length));
        if (!delta_.runs.empty() && !delta_.runs.back().copied)
            delta_.runs.back().length += length;
        else
            delta_.runs.push_back({false, offset, length});
    }

private:
    TextDelta& delta_;
};

} // namespace

namespace {

// The target from `from` on, block by block against the base's middle
// [start, baseEnd): each target position's block looked up among the base's,
// and a block found stretched both ways as far as the bytes agree.
void matchBlocks(DeltaBuilder& out, const char* b, std::size_t start, std::size_t baseEnd,
                 const char* t, std::size_t from, std::size_t targetEnd, std::size_t pending,
                 std::size_t followed, Passing& passing) {
    if (from + kBlock > targetEnd || baseEnd - start < kBlock) {
        out.literal(t + pending, targetEnd - pending);
        return;
    }
    const BlockIndex index(b, start, baseEnd);
    std::uint64_t power = 1; // kRollFactor^(kBlock - 1)
    for (std::size_t i = 1; i < kBlock; ++i)
        power *= kRollFactor;
    std::size_t at = from;
    std::uint64_t hash = blockHash(t + at);
    // The bytes at `from` in the base's middle are those at `at`.
    const auto agreesAt = [&](std::size_t from) {
        return from + kBlock <= baseEnd && std::memcmp(b + from, t + at, kBlock) == 0;
    };
    // A match found is not taken at once unless it is long: blocks alike
    // elsewhere match for a few dozen bytes, and the right one may start a
    // few bytes on, where the base's blocks begin.
    struct Match {
        std::size_t at = 0, from = 0, length = 0;
    };
    std::optional<Match> best;
    const auto take = [&] {
        std::size_t from = best->from;
        std::size_t to = best->at;
        while (to > pending && from > start && b[from - 1] == t[to - 1]) {
            --from;
            --to;
        }
        out.literal(t + pending, to - pending);
        const std::size_t length = best->at + best->length - to;
        out.copy(from, length);
        pending = at = to + length;
        followed = from + length;
        passing.passed(pending);
        best.reset();
        if (at + kBlock <= targetEnd)
            hash = blockHash(t + at);
    };
    while (at + kBlock <= targetEnd) {
        // Where the text most likely goes on: past bytes replaced by as many,
        // or past bytes put in; then wherever the block is found.
        std::size_t found = std::size_t(-1);
        if (agreesAt(followed + (at - pending)))
            found = followed + (at - pending);
        else if (agreesAt(followed))
            found = followed;
        else
            found = index.find(hash, t + at, followed);
        if (found != std::size_t(-1)) {
            const std::size_t length =
                commonStart(b + found, t + at, std::min(baseEnd - found, targetEnd - at));
            if (!best || at + length > best->at + best->length)
                best = Match{at, found, length};
            if (length >= kLongMatch) {
                take();
                continue;
            }
        }
        if (best && at - best->at >= kBlock) {
            take();
            continue;
        }
        // A long stretch that matches nothing is put out but for its end,
        // which a match found later may still reach back into.
        if (!best && at - pending >= kLongLiteral) {
            out.literal(t + pending, at - kLiteralKept - pending);
            pending = at - kLiteralKept;
            passing.passed(pending);
        }
        if (at + kBlock == targetEnd)
            break;
        hash = (hash - power * static_cast<unsigned char>(t[at])) * kRollFactor +
               static_cast<unsigned char>(t[at + kBlock]);
        ++at;
    }
    if (best)
        take();
    out.literal(t + pending, targetEnd - pending);
}

// Where the base from `i` and the target from `j`, which differ there, agree
// again a little way on: the places in each, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> agreeAgain(const char* b, std::size_t i,
                                                              std::size_t baseEnd, const char* t,
                                                              std::size_t j,
                                                              std::size_t targetEnd) {
    const std::string_view base(b + i, std::min(kNearBase, baseEnd - i));
    // Probes further and further on in the target: close ones first, for a
    // few bytes changed, then doubling, for a longer piece put in.
    for (std::size_t k = 0; k <= kNearTarget && j + k + kProbe <= targetEnd;
         k = k < kProbeStep * 16 ? k + kProbeStep : k * 2) {
        // The probe's bytes found are taken only where more than they agree:
        // data.json repeats its names, in `file` and in the lists of each of
        // their tags, and a place that agrees by chance leads the walk astray.
        std::size_t found = std::string_view::npos;
        for (std::size_t after = 0, tries = 0; tries < kTries; ++tries, ++after) {
            found = base.find(std::string_view(t + j + k, kProbe), after);
            if (found == std::string_view::npos)
                break;
            const std::size_t room = std::min(baseEnd - (i + found), targetEnd - (j + k));
            const std::size_t agreed =
                commonStart(b + i + found, t + j + k, std::min(room, kSureAgreement));
            if (agreed == std::min(room, kSureAgreement))
                break;
            after = found;
            found = std::string_view::npos;
        }
        if (found == std::string_view::npos)
            continue;
        std::size_t from = i + found;
        std::size_t to = j + k;
        while (from > i && to > j && b[from - 1] == t[to - 1]) {
            --from;
            --to;
        }
        return std::make_pair(from, to);
    }
    return std::nullopt;
}

} // namespace

TextDelta makeDelta(const QByteArray& base, const QByteArray& target,
                    const Release& releaseTarget) {
    Passing passing(releaseTarget);
    TextDelta delta;
    delta.targetSize = std::size_t(target.size());
    DeltaBuilder out(delta);
    const char* b = base.constData();
    const char* t = target.constData();
    const std::size_t baseSize = std::size_t(base.size());
    const std::size_t targetSize = std::size_t(target.size());

    // The common start and end, a piece at a time: the target's bytes in
    // them are not read again.
    constexpr std::size_t kPiece = std::size_t(8) << 20;
    std::size_t start = 0;
    for (const std::size_t limit = std::min(baseSize, targetSize);;) {
        const std::size_t piece = std::min(kPiece, limit - start);
        const std::size_t agreed = commonStart(b + start, t + start, piece);
        passing.passedAt(start, start + agreed);
        start += agreed;
        if (agreed < piece || piece == 0)
            break;
    }
    std::size_t end = 0;
    for (const std::size_t limit = std::min(baseSize, targetSize) - start;;) {
        const std::size_t piece = std::min(kPiece, limit - end);
        const std::size_t agreed =
            commonEnd(b + baseSize - end, t + targetSize - end, piece);
        passing.passedAt(targetSize - end - agreed, targetSize - end);
        end += agreed;
        if (agreed < piece || piece == 0)
            break;
    }
    const std::size_t baseEnd = baseSize - end;
    const std::size_t targetEnd = targetSize - end;
    out.copy(0, start);

    if (baseEnd - start < 4 * kBlock || targetEnd - start < 4 * kBlock) {
        out.literal(t + start, targetEnd - start);
        out.copy(baseEnd, end);
        return delta;
    }

    // The middle, walked in step: runs that agree are copied; where they
    // part, the nearest place where they agree again is looked for a little
    // way on in both (bytes put in, taken out or replaced). A change that
    // leaves no such place near falls back on matching blocks.
    std::size_t i = start;       // in the base
    std::size_t pending = start; // the first target byte not yet put out
    std::size_t j = start;
    while (i < baseEnd && j < targetEnd) {
        const std::size_t agreed = commonStart(b + i, t + j, std::min(baseEnd - i, targetEnd - j));
        if (agreed > 0) {
            out.literal(t + pending, j - pending);
            out.copy(i, agreed);
            i += agreed;
            j += agreed;
            pending = j;
            // Nothing before `pending` is read again.
            passing.passed(pending);
            continue;
        }
        const std::optional<std::pair<std::size_t, std::size_t>> again =
            agreeAgain(b, i, baseEnd, t, j, targetEnd);
        if (!again) {
            matchBlocks(out, b, start, baseEnd, t, j, targetEnd, pending, i, passing);
            out.copy(baseEnd, end);
            return delta;
        }
        i = again->first;
        j = again->second;
    }
    out.literal(t + pending, targetEnd - pending);
    out.copy(baseEnd, end);
    return delta;
}

QByteArray applyDelta(const QByteArray& base, const TextDelta& delta) {
    QByteArray target;
    target.reserve(int(delta.targetSize));
    for (const TextDelta::Run& run : delta.runs)
        target.append((run.copied ? base.constData() : delta.literals.constData()) + run.offset,
                      int(run.length));
    return target;
}

namespace {

std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

} // namespace

ContentId contentIdOf(const QByteArray& text, const Release& release) {
    Passing passing(release);
    const char* bytes = text.constData();
    const std::size_t size = std::size_t(text.size());
    std::uint64_t first = 0x9e3779b97f4a7c15ULL;
    std::uint64_t second = 0x6a09e667f3bcc909ULL;
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, bytes + i, 8);
        std::memcpy(&b, bytes + i + 8, 8);
        first = (first ^ a) * 0x100000001b3ULL + (first >> 29);
        second = (second ^ b) * 0xc2b2ae3d27d4eb4fULL + (second >> 31);
        if ((i & 0xfffff) == 0)
            passing.passed(i);
    }
    for (; i < size; ++i) {
        first = (first ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ULL;
        second = (second + static_cast<unsigned char>(bytes[i])) * 0xc2b2ae3d27d4eb4fULL;
    }
    return {size, mix(first ^ size), mix(second + first)};
}
