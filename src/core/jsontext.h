#pragma once

#include <boost/json/value.hpp>
#include <cstddef>
#include <string>

// The one-line text form of data.json: ", " and ": " as separators, every
// character outside printable ASCII written as a lowercase \u escape (a
// surrogate pair above U+FFFF). It is the form Python's json.dumps writes
// with its default options.
std::string serialise(const boost::json::value& value);

namespace jsontext_detail {
class Output;
}

// The same text in memory of its own, to be written out without a copy.
class JsonText {
public:
    JsonText() = default;
    ~JsonText();
    JsonText(JsonText&& other) noexcept;
    JsonText(const JsonText&) = delete;
    JsonText& operator=(const JsonText&) = delete;
    JsonText& operator=(JsonText&&) = delete;

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    friend class jsontext_detail::Output;
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// `expectedSize`, when known (the size of the file it replaces), makes room
// for the text at once instead of growing it step by step.
JsonText jsonText(const boost::json::value& value, std::size_t expectedSize);

// The text written when data.json is missing.
inline constexpr const char* kEmptyDatabaseText =
    R"({"mark_all": [], "file_all": [], "mark": {}, "file": {}})";
