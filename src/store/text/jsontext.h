#pragma once

#include "piecesink.h"

#include <boost/json/value.hpp>
#include <cstddef>
#include <string>
#include <string_view>

// The one-line text form of data.json: ", " and ": " as separators, every
// character outside printable ASCII written as a lowercase \u escape (a
// surrogate pair above U+FFFF). It is the form Python's json.dumps writes
// with its default options.
std::string serialise(const boost::json::value& value);

// The same text handed to `sink` a piece at a time, so that the whole text is
// never held; false when the sink failed.
bool serialiseTo(const boost::json::value& value, const PieceSink& sink);

// One text in the written form, quotation marks included: written at `out`,
// which has room for writtenTextSize(text) bytes; returns where it ends.
char* writeText(char* out, std::string_view text);
std::size_t writtenTextSize(std::string_view text);


// The text written when data.json is missing.
inline constexpr const char* kEmptyDatabaseText =
    R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})";
