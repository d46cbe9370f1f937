#include "memberreader.h"

#include "operations.h"

#include "bigmemory.h"
#include "canonicaltext.h"
#include "exactparser.h"
#include "fastpaths.h"
#include "jsondata.h"
#include "nameindex.h"
#include "parsehandler.h"
#include "pieceparse.h"
#include "storelimits.h"
#include "wholetext.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace json = boost::json;
using boost::system::error_code;

// Hands the parser's events on to a value stack, as Boost.JSON's own parser
// does, except inside the top-level members that are not wanted.
class MemberFilter : public ParseHandler {
public:
    MemberFilter(MemberNames wanted, std::optional<MemberEntry> entry, json::storage_ptr storage)
        : wanted_(wanted), entry_(entry) {
        constexpr std::size_t kFew = 8;
        if (entry_ && entry_->keys.size() > kFew)
            keyIndex_.emplace(NameViews(entry_->keys.begin(), entry_->keys.end()));
        stack_.reset(std::move(storage));
    }

    json::value release() { return stack_.release(); }

    bool on_object_begin(error_code&) {
        if (depth_ == 0)
            filtering_ = true;
        else if (depth_ == 1 && filtering_ && memberWanted_ && inNarrowedMember_) {
            narrowing_ = true;
            entryWanted_ = false;
            keptEntries_ = 0;
        }
        ++depth_;
        return true;
    }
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
            memberWanted_ = std::find(wanted_.begin(), wanted_.end(), key_) != wanted_.end();
            inNarrowedMember_ = entry_ && key_ == entry_->member;
            if (memberWanted_) {
                stack_.push_key(json::string_view(key_.data(), key_.size()));
                ++keptMembers_;
            }
            key_.clear();
        } else if (atEntryKey()) {
            key_.append(last.data(), last.size());
            entryWanted_ = isWantedEntry(key_);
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
    bool on_number_part(json::string_view part, error_code&) {
        if (keeping())
            number_.part(part);
        return true;
    }
    bool on_int64(std::int64_t value, json::string_view, error_code&) {
        number_.clear();
        if (keeping())
            stack_.push_int64(value);
        return true;
    }
    bool on_uint64(std::uint64_t value, json::string_view, error_code&) {
        number_.clear();
        if (keeping())
            stack_.push_uint64(value);
        return true;
    }
    bool on_double(double value, json::string_view last, error_code&) {
        if (keeping())
            stack_.push_double(number_.exact(last, value));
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

private:
    // Inside the top-level object, and not inside one of its members' values.
    bool atTopLevelKey() const { return filtering_ && depth_ == 1; }
    // Directly inside the member narrowed to one entry.
    bool atEntryKey() const { return narrowing_ && depth_ == 2; }
    // Whether the current event belongs to the result: everything when the
    // text is not a top-level object, else the wanted members' values, and of
    // the narrowed member the wanted entry's.
    bool keeping() const {
        if (!filtering_)
            return true;
        if (!memberWanted_)
            return false;
        return !narrowing_ || depth_ < 2 || entryWanted_;
    }

    std::vector<std::string_view> wanted_;
    // A few names are compared as they stand, which is quicker than hashing
    // every entry's name; many are looked up.
    bool isWantedEntry(std::string_view key) const {
        const std::vector<std::string_view>& keys = entry_->keys;
        if (!keyIndex_)
            return std::find(keys.begin(), keys.end(), key) != keys.end();
        return keyIndex_->find(key) != NameIndex::npos;
    }

    std::optional<MemberEntry> entry_;
    std::optional<NameIndex> keyIndex_;
    json::value_stack stack_;
    NumberText number_;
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

// What the readers of one top-level member share: where the parser stands,
// and whether it is in the value of the member sought. The last member of
// that name counts, as in a full read.
class OneMemberReader : public ParseHandler {
public:
    explicit OneMemberReader(std::string_view member) : member_(member) {}
    virtual ~OneMemberReader() = default;

    // Every number, true, false and null is one event to these readers.
    bool on_int64(std::int64_t, json::string_view, error_code&) { return scalar(); }
    bool on_uint64(std::uint64_t, json::string_view, error_code&) { return scalar(); }
    bool on_double(double, json::string_view, error_code&) { return scalar(); }
    bool on_bool(bool, error_code&) { return scalar(); }
    bool on_null(error_code&) { return scalar(); }

protected:
    virtual bool scalar() = 0;

    // The value of the member sought begins here.
    bool atMemberValue() const { return topIsObject_ && depth_ == 1 && inMember_; }
    // Inside the member's value, one level down: an entry or an element.
    bool atItem() const { return collecting_ && depth_ == 2; }

    // An object or a list opens; `collect` when it is the member's value and
    // of the kind sought. Gives whether it is the member's value.
    bool opens(bool isObject, bool collect) {
        topIsObject_ = topIsObject_ || (depth_ == 0 && isObject);
        const bool member = atMemberValue();
        if (member) {
            found_ = collect;
            collecting_ = collect;
        }
        ++depth_;
        return member;
    }
    void closes() {
        if (--depth_ == 1)
            collecting_ = false;
    }
    // A value that is neither: the member sought, if it is this, is none.
    void scalarAtMember() {
        if (atMemberValue())
            found_ = false;
    }
    // A part of a name; false when it is no name of the top level.
    bool topKeyPart(json::string_view part) {
        if (!(topIsObject_ && depth_ == 1))
            return false;
        key_.append(part.data(), part.size());
        return true;
    }
    bool topKey(json::string_view last) {
        if (!topKeyPart(last))
            return false;
        inMember_ = key_ == member_;
        key_.clear();
        return true;
    }

    std::string_view member_;
    std::size_t depth_ = 0;
    bool topIsObject_ = false;
    bool inMember_ = false;
    bool collecting_ = false;
    bool found_ = false;
    std::string key_;
};

// Collects the names of the entries of one top-level object member, as they
// stand in the text; builds nothing else.
class EntryNameCollector : public OneMemberReader {
public:
    using OneMemberReader::OneMemberReader;

    std::optional<NameList> release() {
        if (!found_)
            return std::nullopt;
        return std::move(names_);
    }

    bool on_object_begin(error_code&) {
        if (opens(true, true))
            names_ = NameList();
        return true;
    }
    bool on_object_end(std::size_t, error_code&) {
        closes();
        return true;
    }
    bool on_array_begin(error_code&) {
        opens(false, false);
        return true;
    }
    bool on_array_end(std::size_t, error_code&) {
        closes();
        return true;
    }
    bool on_key_part(json::string_view part, std::size_t, error_code&) {
        if (!topKeyPart(part) && atEntryName())
            names_.bytes.append(part.data(), part.size());
        return true;
    }
    bool on_key(json::string_view last, std::size_t, error_code&) {
        if (!topKey(last) && atEntryName()) {
            names_.bytes.append(last.data(), last.size());
            names_.endName();
        }
        return true;
    }
    bool on_string_part(json::string_view, std::size_t, error_code&) { return true; }
    bool on_string(json::string_view, std::size_t, error_code&) { return notAnObject(); }

protected:
    bool atEntryName() const { return atItem(); }
    // An entry's value begins here.
    bool atEntryValue() const { return atItem(); }
    bool scalar() override { return notAnObject(); }
    bool notAnObject() {
        scalarAtMember();
        return true;
    }

    NameList names_;
};

// Collects the texts of one top-level member that is a list of texts, as
// the text is read, and builds nothing else.
class ListTextCollector : public OneMemberReader {
public:
    using OneMemberReader::OneMemberReader;

    // Nothing when the member is missing, no list, or holds anything but texts.
    std::optional<NameList> release() {
        if (!found_ || !onlyTexts_)
            return std::nullopt;
        return std::move(texts_);
    }

    bool on_object_begin(error_code&) { return opening(false); }
    bool on_object_end(std::size_t, error_code&) {
        closes();
        return true;
    }
    bool on_array_begin(error_code&) { return opening(true); }
    bool on_array_end(std::size_t, error_code&) {
        closes();
        return true;
    }
    bool on_key_part(json::string_view part, std::size_t, error_code&) {
        topKeyPart(part);
        return true;
    }
    bool on_key(json::string_view last, std::size_t, error_code&) {
        topKey(last);
        return true;
    }
    bool on_string_part(json::string_view part, std::size_t, error_code&) {
        if (atItem())
            texts_.bytes.append(part.data(), part.size());
        return true;
    }
    bool on_string(json::string_view last, std::size_t, error_code&) {
        if (!atItem())
            return scalar();
        texts_.bytes.append(last.data(), last.size());
        texts_.endName();
        return true;
    }

private:
    bool opening(bool isList) {
        if (atItem())
            onlyTexts_ = false;
        if (opens(!isList, isList)) {
            texts_ = NameList();
            onlyTexts_ = true;
        }
        return true;
    }
    bool scalar() override {
        scalarAtMember();
        if (atItem())
            onlyTexts_ = false;
        return true;
    }

    bool onlyTexts_ = true;
    NameList texts_;
};

// Picks the entries of `file` whose tag lists hold every chosen tag, as the
// text is read; collects the names of all entries too, to see whether one
// stands twice, and builds nothing else.
class TagMatcher : public EntryNameCollector {
public:
    explicit TagMatcher(const std::vector<std::string>& chosen)
        : EntryNameCollector("file"), chosen_(chosen), held_(chosen.size()) {}

    // Nothing when `file` is missing or no object, holds a matching name
    // twice, or a file whose tags are no list of texts (the full read
    // refuses it).
    std::optional<NameList> release() {
        const std::optional<NameList> all = EntryNameCollector::release();
        if (!all || odd_)
            return std::nullopt;
        NameList matching;
        for (const std::size_t entry : matching_)
            matching.append(all->at(entry));
        if (!eachStandsOnce(matching, *all))
            return std::nullopt;
        return matching;
    }

    bool on_object_begin(error_code& error) {
        if (atMemberValue()) {
            matching_.clear(); // the last `file` counts
            odd_ = false;
        }
        odd_ = odd_ || atListElement();
        entryValueIsNoList();
        return EntryNameCollector::on_object_begin(error);
    }
    bool on_array_begin(error_code& error) {
        odd_ = odd_ || atListElement();
        if (atEntryValue()) {
            std::fill(held_.begin(), held_.end(), false);
            heldCount_ = 0;
            inList_ = true;
        }
        return EntryNameCollector::on_array_begin(error);
    }
    bool on_array_end(std::size_t size, error_code& error) {
        EntryNameCollector::on_array_end(size, error);
        if (inList_ && depth_ == 2) {
            inList_ = false;
            entryEnds(heldCount_ == chosen_.size());
        }
        return true;
    }
    bool on_string_part(json::string_view part, std::size_t, error_code&) {
        if (atListElement())
            text_.append(part.data(), part.size());
        return true;
    }
    bool on_string(json::string_view last, std::size_t, error_code&) {
        if (!atListElement())
            return scalar();
        text_.append(last.data(), last.size());
        const auto at = std::lower_bound(chosen_.begin(), chosen_.end(), text_);
        if (at != chosen_.end() && *at == text_) {
            const std::size_t i = static_cast<std::size_t>(at - chosen_.begin());
            heldCount_ += held_[i] ? 0 : 1;
            held_[i] = true;
        }
        text_.clear();
        return true;
    }

private:
    // A full read keeps a name that stands twice once, with the tags where it
    // stands last. That changes the result only for a name that matches in
    // one of its places: a name that matches nowhere is left out either way.
    // So only the matching names are sought among all, through an index of
    // those few, rather than every name against every other.
    static bool eachStandsOnce(const NameList& matching, const NameList& all) {
        const NameIndex index(matching);
        std::vector<bool> seen(matching.size());
        bool once = true;
        index.findEach(
            all.size(), [&](std::size_t i) { return all.at(i); },
            [&](std::size_t, std::size_t at) {
                if (at == NameIndex::npos)
                    return;
                if (seen[index.first(at)])
                    once = false;
                seen[index.first(at)] = true;
            });
        return once;
    }

    bool atListElement() const { return inList_ && depth_ == 3; }

    // A file whose tags are no list qualifies only when no tag is chosen.
    void entryValueIsNoList() {
        if (atEntryValue()) {
            odd_ = true;
            entryEnds(false);
        }
    }
    void entryEnds(bool holdsAll) {
        if (holdsAll || chosen_.empty())
            matching_.push_back(names_.size() - 1);
    }
    bool scalar() override {
        odd_ = odd_ || atListElement();
        const bool handled = notAnObject();
        entryValueIsNoList();
        return handled;
    }

    const std::vector<std::string>& chosen_; // sorted, each once
    bool odd_ = false; // a file's tags are no list of texts
    std::vector<bool> held_;
    std::size_t heldCount_ = 0;
    bool inList_ = false;
    std::string text_;
    std::vector<std::size_t> matching_;
};

// Parses data.json a piece at a time through `parser`; false when anything
// is out of the ordinary (a missing or odd file, a BOM, a read or parse
// failure), which the full reader then reports.
// False when the text is not read through: the callers then read it whole.
template <typename Parser> bool parsePieces(const QString& path, Parser& parser) {
    if (!fastPathsOn())
        return false;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() > kLargestDataFile || !file.open(QIODevice::ReadOnly))
        return false;
    const PieceParse read = parseInPieces(
        file,
        [&](const char* data, std::size_t size, error_code& error) {
            const std::size_t used = parser.write_some(true, data, size, error);
            if (!error && used < size)
                error = json::error::extra_data;
            return used;
        },
        [&](error_code& error) {
            parser.write_some(false, nullptr, 0, error);
            if (!error && !parser.done())
                error = json::error::incomplete;
        });
    return read.end == PieceParse::End::Parsed;
}

json::parse_options storeOptions() {
    json::parse_options options;
    options.max_depth = kDeepestNesting;
    return options;
}

// What the partial reader builds, cut out of the whole database: the wanted
// members, and of `entry.member`, when an object, only the entry it names.
Database narrowed(Database whole, MemberNames members, std::optional<MemberEntry> entry) {
    if (!whole.is_object())
        return whole;
    json::object part(whole.storage());
    for (auto& member : whole.get_object()) {
        const std::string_view name(member.key().data(), member.key().size());
        if (std::find(members.begin(), members.end(), name) == members.end())
            continue;
        if (entry && name == entry->member && member.value().is_object()) {
            // In the order the text holds them, as the partial reader builds them.
            json::object only(whole.storage());
            for (auto& found : member.value().get_object()) {
                const std::string_view key(found.key().data(), found.key().size());
                if (std::find(entry->keys.begin(), entry->keys.end(), key) != entry->keys.end())
                    only.emplace(found.key(), std::move(found.value()));
            }
            part.emplace(member.key(), std::move(only));
        } else {
            part.emplace(member.key(), std::move(member.value()));
        }
    }
    return part;
}

Database readSome(const QString& path, MemberNames members, std::optional<MemberEntry> entry) {
    if (!fastPathsOn())
        return narrowed(JsonData::read_file(path), members, entry);
    json::basic_parser<MemberFilter> parser(
        storeOptions(), members, entry,
        databaseStorage(static_cast<std::size_t>(QFileInfo(path).size()) / 2));
    if (!parsePieces(path, parser))
        return JsonData::read_file(path);
    return parser.handler().release();
}

} // namespace

Database readMembers(const QString& path, MemberNames members) {
    return readSome(path, members, std::nullopt);
}

Database readMembers(const QString& path, MemberNames members, const MemberEntry& entry) {
    return readSome(path, members, entry);
}

Database readWithFileEntries(const QString& path, MemberNames members,
                             const QStringList& fileNames) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(fileNames.size()));
    for (const QString& fileName : fileNames)
        names.push_back(fileName.toStdString());
    MemberEntry entry{"file", {}};
    entry.keys.assign(names.begin(), names.end());
    return readSome(path, members, entry);
}

std::optional<NameList> readListTexts(const QString& path, std::string_view member) {
    json::basic_parser<ListTextCollector> parser(storeOptions(), member);
    if (!parsePieces(path, parser))
        return std::nullopt;
    return parser.handler().release();
}

namespace {

// The search in a text exactly in the written form: its one pass of checking
// finds where each file's tags stand, which are then looked at in place and
// compared as written. Nothing when the text is in any other form.
std::optional<NameList> filesWithAllTagsInWrittenText(const QString& path,
                                                      const std::vector<std::string>& chosen) {
    WholeText whole(path);
    const std::string_view text = whole.text();
    if (text.empty())
        return std::nullopt;
    const std::optional<CanonicalLayout> layout = scanCanonical(text, "file", kDeepestScanned);
    // An entry that is no list of texts is the full read's to refuse.
    if (!layout || !layout->hasEntries || !layout->entriesAreTextLists)
        return std::nullopt;

    std::vector<std::string> written;
    for (const std::string& tag : chosen)
        written.push_back(writtenName(tag));
    std::sort(written.begin(), written.end());
    // Which entry each chosen tag was last seen in: a tag listed twice in one
    // entry counts once, and nothing is reset between entries.
    std::vector<std::size_t> seenIn(written.size(), WrittenText::npos);
    const WrittenText walk(text);
    const auto holdsAll = [&](std::size_t entry, CanonicalLayout::Span tags) {
        if (written.empty())
            return true;
        if (!walk.isList(tags))
            return false;
        std::size_t held = 0;
        walk.forEachElement(tags, [&](CanonicalLayout::Span element) {
            if (!walk.isString(element))
                return;
            const std::string_view tag = walk.content(element);
            const auto found = std::lower_bound(written.begin(), written.end(), tag);
            if (found != written.end() && *found == tag) {
                std::size_t& seen = seenIn[static_cast<std::size_t>(found - written.begin())];
                held += seen == entry ? 0 : 1;
                seen = entry;
            }
        });
        return held == written.size();
    };

    NameList found;
    for (std::size_t entry = 0; entry < layout->entries.size(); ++entry) {
        const CanonicalLayout::Member& member = layout->entries[entry];
        if (holdsAll(entry, member.value)) {
            appendWrittenText(layout->key(member), &found.bytes);
            found.endName();
        }
    }
    // Cut short while it was read, the text may have said anything.
    if (!whole.intact())
        return std::nullopt;
    return found;
}

} // namespace

std::optional<NameList> readFilesWithAllTags(const QString& path, std::vector<std::string> chosen) {
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    if (std::optional<NameList> found = filesWithAllTagsInWrittenText(path, chosen))
        return found;
    json::basic_parser<TagMatcher> parser(storeOptions(), chosen);
    if (!parsePieces(path, parser))
        return std::nullopt;
    return parser.handler().release();
}

NameList recordedFileNamesOfFile(const QString& path) {
    if (std::optional<NameList> names = readListTexts(path, "file_all"))
        return std::move(*names);
    // Whatever is odd about the text or the list, the full read says it.
    return NameList::of(recordedFileNames(readMembers(path, {"file_all"})));
}

QStringList filesWithAllTagsOfFile(const QString& path, const QStringList& chosenTags) {
    std::vector<std::string> chosen;
    for (const QString& tag : chosenTags)
        chosen.push_back(tag.toStdString());
    if (const std::optional<NameList> found = readFilesWithAllTags(path, std::move(chosen)))
        return found->texts();
    return filesWithAllTags(readMembers(path, {"file"}), chosenTags);
}
