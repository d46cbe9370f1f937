#pragma once

#include "filemapping.h"
#include "jsontext.h"
#include "piecesink.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bytes of data.json, held whole, for a change made in its text; empty
// when anything is out of the ordinary, which the full reading then reports.
// Where it can, the file is mapped rather than read: check intact() before
// anything made from the bytes is written.
class WholeText {
public:
    explicit WholeText(const QString& path);
    ~WholeText();
    WholeText(const WholeText&) = delete;
    WholeText& operator=(const WholeText&) = delete;

    std::string_view text() const { return std::string_view(data_, size_); }
    // False when another program cut the file short while it was held: the
    // text may then be anything, and the change starts over.
    bool intact() const { return !mapping_ || mapping_->intact(); }
    // The text before `end` has been used: see FileMapping::release.
    void release(std::size_t end) {
        if (mapping_)
            mapping_->release(end);
    }

private:
    std::optional<FileMapping> mapping_;
    const char* data_ = nullptr;
    char* read_ = nullptr; // the bytes read, when not mapped
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// Replaces the file at `path` with what `produce` makes from `whole`'s text,
// once it is known that the text stayed intact to the end; when it did not,
// nothing is replaced and `startOver` runs instead. `beforeReplace`, when
// given, runs right before the file is replaced (see replaceFileWith).
void writeMadeFrom(WholeText& whole, const QString& path,
                   const std::function<bool(const PieceSink&)>& produce,
                   const std::function<void()>& startOver,
                   const std::function<void()>& beforeReplace = {});

// A piece of the text replaced: an insertion where begin == end, a removal
// where `with` is empty.
struct Splice {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string with;
};

// writeMadeFrom with `splices` made in `whole`'s text, in any order. When they
// overlap (which they never should), or the text was cut short meanwhile,
// `startOver` runs instead and the answer is false.
bool writeSpliced(WholeText& whole, const QString& path, std::vector<Splice> splices,
                  const std::function<void()>& startOver,
                  const std::function<void()>& beforeReplace = {});
