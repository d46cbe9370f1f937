/*
 * Parses a data file piece by piece and builds only the wanted part of it. readSome feeds the
 * pieces to a parser whose events go to MemberFilter; the filter tracks the nesting depth and the
 * latest names, and passes on to its value stack only the events that belong to the result. The
 * parser still checks the text that is dropped. If anything fails, the partial result is abandoned
 * and JsonData::read_file reads the path from the start.
 */
#include "memberreader.h"

#include "bigmemory.h"
#include "duplicatemembers.h"
#include "jsondata.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace json = boost::json;
using boost::system::error_code;

// Hands the parser's events on to a value stack, as Boost.JSON's own parser
// does, except inside the top-level members that are not wanted.
class MemberFilter {
public:
    // The parser takes its size limits from the handler, so these constants must be here under
    // these names.
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    // The list of names is copied, but not their characters: the views must stay valid until
    // parsing ends.
    MemberFilter(MemberNames wanted, std::optional<MemberEntry> entry, json::storage_ptr storage)
        : wanted_(wanted), entry_(entry) {
        stack_.reset(std::move(storage));
    }

    // Only to be called once the document is complete, when the stack holds exactly one finished
    // value.
    json::value release() { return stack_.release(); }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }

    bool on_object_begin(error_code&) {
        // Set only when the text starts with an object; a top-level array or scalar leaves it
        // false, and then everything is kept.
        if (depth_ == 0)
            filtering_ = true;
        else if (depth_ == 1 && filtering_ && memberWanted_ && inNarrowedMember_) {
            // Reset at each start, since a repeated member name brings a second object with
            // entries of its own.
            narrowing_ = true;
            entryWanted_ = false;
            keptEntries_ = 0;
        }
        ++depth_;
        return true;
    }
    // The depth is lowered first, so the tests see the level at which the finished object itself
    // stands. The stack takes as many name and value pairs as it is told, so filtered objects must
    // pass the number kept; size also counts the dropped ones.
    bool on_object_end(std::size_t size, error_code&) {
        --depth_;
        if (depth_ == 0 && filtering_) {
            stack_.push_object(keptMembers_);
        } else if (depth_ == 1 && narrowing_) {
            stack_.push_object(keptEntries_);
            narrowing_ = false;
        } else if (keeping()) {
            stack_.push_object(size);
        }
        return true;
    }
    // Arrays count towards the depth too, or an object inside one could be taken for a member's
    // value. They are never narrowed: a narrowed member that is an array is kept whole.
    bool on_array_begin(error_code&) {
        ++depth_;
        return true;
    }
    bool on_array_end(std::size_t size, error_code&) {
        --depth_;
        if (keeping())
            stack_.push_array(size);
        return true;
    }

    // A name may arrive in several parts. At the two filtered levels it is gathered in key_,
    // because it can be compared, and pushed or dropped, only when complete.
    bool on_key_part(json::string_view part, std::size_t, error_code&) {
        if (atTopLevelKey() || atEntryKey())
            key_.append(part.data(), part.size());
        else if (keeping())
            stack_.push_chars(part);
        return true;
    }
    bool on_key(json::string_view last, std::size_t, error_code&) {
        if (atTopLevelKey()) {
            key_.append(last.data(), last.size());
            // The answer holds for the whole value that follows, until the next top-level name.
            memberWanted_ = std::find(wanted_.begin(), wanted_.end(), key_) != wanted_.end();
            inNarrowedMember_ = entry_ && key_ == entry_->member;
            if (memberWanted_) {
                stack_.push_key(json::string_view(key_.data(), key_.size()));
                ++keptMembers_;
            }
            key_.clear();
        } else if (atEntryKey()) {
            key_.append(last.data(), last.size());
            // Decides for this entry's value only; for a dropped entry neither the name nor the
            // value reaches the stack, which keeps the pairs matched.
            entryWanted_ = key_ == entry_->key;
            if (entryWanted_) {
                stack_.push_key(json::string_view(key_.data(), key_.size()));
                ++keptEntries_;
            }
            key_.clear();
        } else if (keeping()) {
            stack_.push_key(last);
        }
        return true;
    }

    bool on_string_part(json::string_view part, std::size_t, error_code&) {
        if (keeping())
            stack_.push_chars(part);
        return true;
    }
    bool on_string(json::string_view last, std::size_t, error_code&) {
        if (keeping())
            stack_.push_string(last);
        return true;
    }
    // The parts can be ignored, since the finished number comes with on_int64, on_uint64 or
    // on_double.
    bool on_number_part(json::string_view, error_code&) { return true; }
    bool on_int64(std::int64_t value, json::string_view, error_code&) {
        if (keeping())
            stack_.push_int64(value);
        return true;
    }
    bool on_uint64(std::uint64_t value, json::string_view, error_code&) {
        if (keeping())
            stack_.push_uint64(value);
        return true;
    }
    bool on_double(double value, json::string_view, error_code&) {
        if (keeping())
            stack_.push_double(value);
        return true;
    }
    bool on_bool(bool value, error_code&) {
        if (keeping())
            stack_.push_bool(value);
        return true;
    }
    bool on_null(error_code&) {
        if (keeping())
            stack_.push_null();
        return true;
    }
    bool on_comment_part(json::string_view, error_code&) { return true; }
    bool on_comment(json::string_view, error_code&) { return true; }

private:
    // Inside the top-level object, and not inside one of its members' values.
    bool atTopLevelKey() const { return filtering_ && depth_ == 1; }
    // Directly inside the member narrowed to one entry.
    bool atEntryKey() const { return narrowing_ && depth_ == 2; }
    // Whether the current event belongs to the result: everything when the
    // text is not a top-level object, else the wanted members' values, and of
    // the narrowed member the wanted entry's.
    bool keeping() const {
        // With {"file": {"a": [1], "b": [2]}} narrowed to a in file, 1 arrives while entryWanted_
        // is true and is kept; 2 arrives after the name b and is dropped.
        if (!filtering_)
            return true;
        if (!memberWanted_)
            return false;
        return !narrowing_ || depth_ < 2 || entryWanted_;
    }

    std::vector<std::string_view> wanted_;
    std::optional<MemberEntry> entry_;
    json::value_stack stack_;
    std::size_t depth_ = 0;
    bool filtering_ = false;
    bool memberWanted_ = false;
    std::size_t keptMembers_ = 0;
    bool inNarrowedMember_ = false; // the current top-level member is entry_'s
    bool narrowing_ = false;        // inside that member, an object
    bool entryWanted_ = false;
    std::size_t keptEntries_ = 0;
    std::string key_; // a name at one of the two levels above, as it is read
};

} // namespace

namespace {

Database readSome(const QString& path, MemberNames members, std::optional<MemberEntry> entry) {
    // Anything out of the ordinary (a missing or odd file, a BOM, a read or
    // parse failure) goes to the full reader, which says why.
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() > kLargestDataFile || !file.open(QIODevice::ReadOnly))
        return JsonData::read_file(path);

    json::parse_options options;
    options.max_depth = kDeepestNesting;
    json::basic_parser<MemberFilter> parser(
        options, members, entry, databaseStorage(static_cast<std::size_t>(info.size()) / 2));

    // Reading 4 MiB at a time avoids holding the whole text beside the values built from it.
    constexpr qint64 kPiece = qint64(4) << 20;
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    error_code error;
    bool failed = false;
    bool first = true;
    qint64 total = 0;
    while (!failed) {
        const qint64 length = file.read(piece.get(), kPiece);
        if (length < 0 || file.error() != QFileDevice::NoError) {
            failed = true;
            break;
        }
        if (length == 0)
            break;
        // Only the start of the file can hold a BOM, so later pieces are not tested.
        if (first && length >= 3 && std::equal(piece.get(), piece.get() + 3, "\xef\xbb\xbf")) {
            failed = true;
            break;
        }
        first = false;
        // Counted again while reading, since the file may have grown after its size was taken.
        total += length;
        if (total >= kLargestDataFile) {
            failed = true;
            break;
        }
        const std::size_t size = static_cast<std::size_t>(length);
        // true says that more may follow. The parser stops after a complete document, so unused
        // bytes mean that other text comes after it.
        const std::size_t used = parser.write_some(true, piece.get(), size, error);
        failed = error || used < size;
    }
    file.close();
    if (!failed) {
        // Tells the parser that the text has ended: a top-level number is complete only now, and a
        // text cut short fails here.
        parser.write_some(false, nullptr, 0, error);
        failed = error || !parser.done();
    }
    if (failed)
        return JsonData::read_file(path);
    return parser.handler().release();
}

} // namespace

Database readMembers(const QString& path, MemberNames members) {
    return readSome(path, members, std::nullopt);
}

Database readMembers(const QString& path, MemberNames members, MemberEntry entry) {
    return readSome(path, members, entry);
}
