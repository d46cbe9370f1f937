#pragma once

#include "database.h"

#include <boost/json/parse_options.hpp>
#include <boost/json/storage_ptr.hpp>
#include <boost/json/string_view.hpp>
#include <cstddef>
#include <memory>
#include <string>

// Boost.JSON 1.81 reads a number with a fraction or an exponent fast, but
// not always as the nearest double: 3e-24 comes out as 2.9999999999999996e-24,
// and would be written back so. Its parser hands over the number's text as
// well, in pieces when the number spans two pieces of the file; this reads
// that text again, correctly rounded, as Python's json does.
class NumberText {
public:
    // A piece of the number's text before its last.
    void part(boost::json::string_view piece) { text_.append(piece.data(), piece.size()); }
    // An integer that fits in 64 bits ended the number: nothing to read again.
    void clear() { text_.clear(); }
    // The double of the number whose last piece is `last`; `approximate` is
    // the parser's own reading. An integer beyond 64 bits, which a double
    // cannot hold exactly, is NaN: the writer refuses to write it back.
    double exact(boost::json::string_view last, double approximate);

private:
    std::string text_;
};

// Parses a JSON text given piece by piece into a database, as Boost.JSON's
// stream_parser does, with every number read by NumberText.
class ExactParser {
public:
    ExactParser(const boost::json::parse_options& options, boost::json::storage_ptr storage);
    ~ExactParser();
    ExactParser(const ExactParser&) = delete;
    ExactParser& operator=(const ExactParser&) = delete;

    // Takes the next piece; fails with extra_data when the text ends within it.
    std::size_t write(const char* data, std::size_t size, boost::system::error_code& error);
    // No more pieces: fails with incomplete when the text has not ended.
    void finish(boost::system::error_code& error);
    // The database, once the text is parsed.
    Database release();

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};
