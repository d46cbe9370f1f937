#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

// The bytes of data.json, held whole, for a change made in its text; empty
// when anything is out of the ordinary, which the full reading then reports.
class WholeText {
public:
    explicit WholeText(const QString& path);
    ~WholeText();
    WholeText(const WholeText&) = delete;
    WholeText& operator=(const WholeText&) = delete;

    std::string_view text() const { return std::string_view(data_, size_); }

private:
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};
