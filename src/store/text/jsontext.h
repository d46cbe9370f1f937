#pragma once

#include <boost/json/value.hpp>
#include <cstddef>
#include <functional>
#include <string>

// The one-line text form of data.json: ", " and ": " as separators, every
// character outside printable ASCII written as a lowercase \u escape (a
// surrogate pair above U+FFFF). It is the form Python's json.dumps writes
// with its default options.
std::string serialise(const boost::json::value& value);

// Takes one piece of the text; false when it could not be kept.
using TextSink = std::function<bool(const char* data, std::size_t size)>;

// The same text handed to `sink` a piece at a time, so that the whole text is
// never held; false when the sink failed.
bool serialiseTo(const boost::json::value& value, const TextSink& sink);

// The text written when data.json is missing.
inline constexpr const char* kEmptyDatabaseText =
    R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})";
