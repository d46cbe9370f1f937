#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// How to make one text from another that holds most of its bytes: runs
// copied from the other text, and the bytes of its own between them. What
// the history keeps of a change of data.json, which at a million files is
// 140 MB that a change alters in a few places: the delta is as small as the
// places changed, not as the file.
struct TextDelta {
    struct Run {
        bool copied;        // from the base text; else from `literals`
        std::size_t offset; // in the base text, or in `literals`
        std::size_t length;
    };
    std::vector<Run> runs;
    QByteArray literals;
    std::size_t targetSize = 0;

    // What the delta holds in memory.
    std::size_t heldBytes() const { return runs.size() * sizeof(Run) + std::size_t(literals.size()); }
};

// The bytes of a text in [from, to) are not read again soon: see HeldText.
using Release = std::function<void(std::size_t from, std::size_t to)>;

// The delta that makes `target` from `base`. Linear in the sizes: the common
// start and end are skipped, and what lies between is matched by blocks.
// The target is read from its start on; `releaseTarget` is told as its
// bytes are passed.
TextDelta makeDelta(const QByteArray& base, const QByteArray& target,
                    const Release& releaseTarget = {});

// `target` again, from the `base` that the delta was made from.
QByteArray applyDelta(const QByteArray& base, const TextDelta& delta);

// A text's bytes, told apart from another's without keeping them: its size
// and two 64-bit hashes.
struct ContentId {
    std::uint64_t size = 0;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(const ContentId& other) const {
        return size == other.size && first == other.first && second == other.second;
    }
    bool operator!=(const ContentId& other) const { return !(*this == other); }
};

ContentId contentIdOf(const QByteArray& text, const Release& release = {});
