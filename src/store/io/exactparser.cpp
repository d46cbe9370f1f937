/*
 * Builds a JSON value from text that comes in pieces, reading each double again from its own
 * characters. write() feeds the parser, whose events reach Builder; that pushes finished values
 * onto a value_stack and gathers a split number's text in NumberText. Every number's end must
 * leave that text empty, or it would run into the next number. Call write() for each piece, then
 * finish(), then release() if neither set an error.
 */
#include "exactparser.h"
#include "parsehandler.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace json = boost::json;
using boost::system::error_code;

double NumberText::exact(json::string_view last, double approximate) {
    std::string_view text(last.data(), last.size());
    // A number within one piece is read in place. One split as "3e-" and "24" is joined in text_
    // first.
    if (!text_.empty()) {
        text_.append(last.data(), last.size());
        text = text_;
    }
    double value = approximate;
    if (text.find_first_of(".eE") == std::string_view::npos) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else {
        const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars leaves value alone here, so the parser's own reading tells overflow from
        // underflow: 1e400 becomes infinity, -1e-400 becomes -0.0.
        if (read.ec == std::errc::result_out_of_range) {
            // Beyond the doubles: infinity, or zero, with the number's sign.
            const double magnitude =
                std::fabs(approximate) >= 1 ? std::numeric_limits<double>::infinity() : 0.0;
            value = text.front() == '-' ? -magnitude : magnitude;
        } else if (read.ec != std::errc()) {
            value = approximate;
        }
    }
    // Cleared only now, since `text` may point into text_.
    text_.clear();
    return value;
}

namespace {

// What Boost.JSON's own parser does with each event, but for doubles.
class Builder : public ParseHandler {
public:
    explicit Builder(json::storage_ptr storage) { stack_.reset(std::move(storage)); }
    json::value release() { return stack_.release(); }

    bool on_object_begin(error_code&) { return true; }
    bool on_object_end(std::size_t size, error_code&) {
        // Takes the last `size` keys and values off the stack and puts one object in their place.
        stack_.push_object(size);
        return true;
    }
    bool on_array_begin(error_code&) { return true; }
    bool on_array_end(std::size_t size, error_code&) {
        stack_.push_array(size);
        return true;
    }
    // The pieces of a key or a string before its last are kept alike.
    bool on_key_part(json::string_view part, std::size_t, error_code&) { return chars(part); }
    bool on_key(json::string_view last, std::size_t, error_code&) {
        stack_.push_key(last);
        return true;
    }
    bool on_string_part(json::string_view part, std::size_t, error_code&) { return chars(part); }
    bool on_string(json::string_view last, std::size_t, error_code&) {
        stack_.push_string(last);
        return true;
    }
    bool on_number_part(json::string_view part, error_code&) {
        number_.part(part);
        return true;
    }
    bool on_int64(std::int64_t value, json::string_view, error_code&) {
        // Without this, a leftover "12" would turn a following 0.5 into 120.5.
        number_.clear();
        stack_.push_int64(value);
        return true;
    }
    bool on_uint64(std::uint64_t value, json::string_view, error_code&) {
        number_.clear();
        stack_.push_uint64(value);
        return true;
    }
    bool on_double(double value, json::string_view last, error_code&) {
        stack_.push_double(number_.exact(last, value));
        return true;
    }
    bool on_bool(bool value, error_code&) {
        stack_.push_bool(value);
        return true;
    }
    bool on_null(error_code&) {
        stack_.push_null();
        return true;
    }

private:
    bool chars(json::string_view part) {
        stack_.push_chars(part);
        return true;
    }

    json::value_stack stack_;
    NumberText number_;
};

} // namespace

struct ExactParser::Parser : json::basic_parser<Builder> {
    Parser(const json::parse_options& options, json::storage_ptr storage)
        : json::basic_parser<Builder>(options, std::move(storage)) {}
};

ExactParser::ExactParser(const json::parse_options& options, json::storage_ptr storage)
    : parser_(std::make_unique<Parser>(options, std::move(storage))) {}

// Defaulted here, where Parser is complete, as unique_ptr needs to delete it.
ExactParser::~ExactParser() = default;

std::size_t ExactParser::write(const char* data, std::size_t size, error_code& error) {
    // true means more may follow, so digits at the end of a piece do not end the number.
    const std::size_t used = parser_->write_some(true, data, size, error);
    // For "{} x" the parser stops before the x, without an error of its own.
    if (!error && used < size)
        error = json::error::extra_data;
    return used;
}

void ExactParser::finish(error_code& error) {
    // false lets a number at the very end of the text be completed.
    parser_->write_some(false, nullptr, 0, error);
    if (!error && !parser_->done())
        error = json::error::incomplete;
}

Database ExactParser::release() {
    // The stack must hold exactly one finished value, which is moved out: call this once.
    return parser_->handler().release();
}
