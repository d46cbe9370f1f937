#pragma once

#include <string>
#include <string_view>

// The separators of the written form (see jsontext.h).
inline constexpr std::string_view kItemSeparator = ", ";
inline constexpr std::string_view kNameSeparator = ": ";

// Puts the items of a list, or the members of an object, together from parts
// already in the written form: ", " before each but the first. The brackets
// are the caller's, so that items can also go before the closing bracket of
// a list or object that stands in a text.
class WrittenItems {
public:
    // `empty`: nothing stands yet between the brackets that `out` continues.
    explicit WrittenItems(std::string* out, bool empty = true) : out_(out), empty_(empty) {}

    // An item, as written.
    void item(std::string_view written) {
        separate();
        out_->append(written);
    }
    // A text, given as it is written between its quotation marks.
    void text(std::string_view written) {
        separate();
        quoted(written);
    }
    // A member: its name as written between quotation marks, its value as
    // written.
    void member(std::string_view writtenName, std::string_view writtenValue) {
        separate();
        quoted(writtenName);
        out_->append(kNameSeparator);
        out_->append(writtenValue);
    }

    bool empty() const { return empty_; }

private:
    void separate() {
        if (!empty_)
            out_->append(kItemSeparator);
        empty_ = false;
    }
    void quoted(std::string_view written) {
        out_->push_back('"');
        out_->append(written);
        out_->push_back('"');
    }

    std::string* out_;
    bool empty_;
};
