/*
 * Runs the JSON text through Boost.JSON's event parser and reports each member name its object
 * already had. The handler keeps a stack with one frame per open object or array: begin events
 * push, end events pop, keys and values update the top frame, and place() reads the whole stack to
 * name the spot. It keeps names and positions but no values.
 */
#include "duplicatemembers.h"

#include "dbaccess.h"
#include "parsehandler.h"
#include "storelimits.h"
#include "utf8.h"

#include <boost/json/basic_parser_impl.hpp>
#include <string>
#include <unordered_set>

namespace {

// Follows the parse event by event, with the place of every value.
class DuplicateFinder : public ParseHandler {
public:
    std::vector<DataProblem> problems;

    bool on_object_begin(boost::system::error_code&) { return opening(true); }
    bool on_object_end(std::size_t, boost::system::error_code&) { return closing(); }
    bool on_array_begin(boost::system::error_code&) { return opening(false); }
    bool on_array_end(std::size_t, boost::system::error_code&) { return closing(); }
    // A name can arrive in several pieces. on_key() brings the last one, so key_ is complete only
    // there.
    bool on_key_part(boost::json::string_view part, std::size_t, boost::system::error_code&) {
        key_.append(part.data(), part.size());
        return true;
    }
    bool on_key(boost::json::string_view part, std::size_t, boost::system::error_code&) {
        key_.append(part.data(), part.size());
        Frame& object = frames_.back();
        // Set before the test below, because place() reads the name from the frame.
        object.key = key_;
        if (!object.keys.insert(key_).second) {
            const QString where = place();
            problems.push_back(
                {QStringLiteral("duplicate-member"), where,
                 QStringLiteral("成员名 %1 在同一个对象中重复出现；下次写入时只保留最后一个值"
                                "（放在第一个的位置），其余的会丢失。")
                     .arg(quotedName(dbaccess::toQString(key_))),
                 QStringLiteral("the member name %1 is repeated in one object; the next write "
                                "keeps only the last value, at the first one's place")
                     .arg(quotedName(dbaccess::toQString(key_)))});
        }
        // The next name, perhaps in a nested object, is appended from empty.
        key_.clear();
        return true;
    }
    // Not counted: on_string() follows once for the same string, and counting both would put later
    // indexes too high.
    bool on_string_part(boost::json::string_view, std::size_t, boost::system::error_code&) {
        return true;
    }
    bool on_string(boost::json::string_view, std::size_t, boost::system::error_code&) {
        return valueStarts();
    }
    bool on_int64(std::int64_t, boost::json::string_view, boost::system::error_code&) {
        return valueStarts();
    }
    bool on_uint64(std::uint64_t, boost::json::string_view, boost::system::error_code&) {
        return valueStarts();
    }
    bool on_double(double, boost::json::string_view, boost::system::error_code&) {
        return valueStarts();
    }
    bool on_bool(bool, boost::system::error_code&) { return valueStarts(); }
    bool on_null(boost::system::error_code&) { return valueStarts(); }

private:
    bool opening(bool object) {
        // Counts the new value in the array around it, which must happen before the push makes the
        // new frame the top one.
        valueStarts();
        frames_.push_back({object, {}, {}, 0});
        return true;
    }
    bool closing() {
        frames_.pop_back();
        return true;
    }

    // An open object or array; `object` tells which of the other fields are in use.
    struct Frame {
        bool object;
        std::unordered_set<std::string> keys;
        std::string key;  // of an object: the member being read
        std::size_t next; // of an array: the index of the next element
    };

    // An array counts its elements as they start.
    bool valueStarts() {
        // A top-level value has no frame around it, and members of an object are placed by name,
        // not by number.
        if (!frames_.empty() && !frames_.back().object)
            ++frames_.back().next;
        return true;
    }

    // The place of the member just read, as the data check writes places:
    // file["a.jpg"][0], with the top-level names bare.
    QString place() const {
        QString where;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Frame& frame = frames_[i];
            // The element being read is already counted, hence the 1 taken off. In {"list": [5,
            // {"k": 1, "k": 2}]} the 5 raises `next` to 1 and the object to 2, so the second k is
            // at list[1]["k"].
            if (!frame.object)
                where += QStringLiteral("[%1]").arg(frame.next - 1);
            else if (i == 0)
                where += dbaccess::toQString(frame.key);
            else
                where += QStringLiteral("[%1]").arg(quotedName(dbaccess::toQString(frame.key)));
        }
        return where;
    }

    std::vector<Frame> frames_;
    std::string key_;
};

} // namespace

std::vector<DataProblem> findDuplicateMembers(const QByteArray& text) {
    boost::json::parse_options options;
    // Nesting beyond this limit ends the parse with an error.
    options.max_depth = kDeepestNesting;
    boost::json::basic_parser<DuplicateFinder> parser(options);
    boost::system::error_code error;
    // False says that no more text follows. The error is not looked at, since problems found
    // before it remain in the handler.
    parser.write_some(false, text.constData(), static_cast<std::size_t>(text.size()), error);
    return std::move(parser.handler().problems);
}
