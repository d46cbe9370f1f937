#include "jsontext.h"

#include "bigblocks.h"
#include "storeerror.h"
#include "storelimits.h"
#include "writtenitems.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The text under construction. Strings are written through a raw pointer into
// room made beforehand, which keeps the per-character work to a table look-up.
// With a sink, the text goes out whenever the buffer is full, so that only a
// piece of it is ever held; without one, the buffer grows to hold it all.
class Output {
public:
    // With a sink, the pieces are as large as a big block; without one, the
    // text starts small, as most texts written alone are (a name, a list).
    explicit Output(const PieceSink* sink) : sink_(sink) { grow(sink ? kBigBlock : 256); }
    // Without a sink, with room for about `expected` bytes from the start.
    explicit Output(std::size_t expected) : sink_(nullptr) {
        grow(std::max<std::size_t>(expected, 256));
    }
    ~Output() { release(data_, capacity_); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Room for `size` more bytes; returns where they go.
    char* room(std::size_t size) {
        if (capacity_ - size_ < size) {
            if (sink_)
                flush();
            if (capacity_ - size_ < size)
                grow(std::max(capacity_ * 2, size_ + size));
        }
        return data_ + size_;
    }
    void advanceTo(const char* end) { size_ = static_cast<std::size_t>(end - data_); }
    void append(const char* data, std::size_t size) {
        std::memcpy(room(size), data, size);
        size_ += size;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void push_back(char c) { append(&c, 1); }

    // Hands what is held to the sink; false once the sink has failed, after
    // which nothing more is handed over.
    bool flush() {
        if (sinkFailed_ || size_ == 0)
            return !sinkFailed_;
        sinkFailed_ = !(*sink_)(std::string_view(data_, size_));
        size_ = 0;
        return !sinkFailed_;
    }
    std::string text() const { return std::string(data_, size_); }
    std::string_view view() const { return std::string_view(data_, size_); }

private:
    // A text as large as data.json takes thousands of fresh pages: they come
    // from the big blocks, which give them back when done, and are not
    // filled before they are written.
    void grow(std::size_t size) {
        char* bigger =
            size >= kBigBlock ? static_cast<char*>(bigBlocks().allocate(size)) : new char[size];
        if (size_)
            std::memcpy(bigger, data_, size_);
        release(data_, capacity_);
        data_ = bigger;
        capacity_ = size;
    }
    static void release(char* data, std::size_t capacity) {
        if (!data)
            return;
        if (capacity >= kBigBlock)
            bigBlocks().deallocate(data, capacity);
        else
            delete[] data;
    }

    static constexpr std::size_t kBigBlock = std::size_t(1) << 20;

    const PieceSink* sink_;
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool sinkFailed_ = false;
};

constexpr char kHexDigits[] = "0123456789abcdef";

// Bytes that stand for themselves inside a string: printable ASCII but for the
// quotation mark and the reverse solidus.
constexpr std::array<bool, 256> makePlainTable() {
    std::array<bool, 256> table{};
    for (int c = 0x20; c <= 0x7e; ++c)
        table[c] = c != '"' && c != '\\';
    return table;
}
constexpr std::array<bool, 256> kPlain = makePlainTable();

char* writeEscape(char* out, unsigned unit) {
    out[0] = '\\';
    out[1] = 'u';
    out[2] = kHexDigits[(unit >> 12) & 0xf];
    out[3] = kHexDigits[(unit >> 8) & 0xf];
    out[4] = kHexDigits[(unit >> 4) & 0xf];
    out[5] = kHexDigits[unit & 0xf];
    return out + 6;
}

// Decodes one UTF-8 sequence starting at p (a non-ASCII lead byte). Returns the
// code point and advances p; a malformed sequence yields U+FFFD for one byte.
unsigned decodeUtf8(const unsigned char*& p, const unsigned char* end) {
    const unsigned lead = *p;
    int length = 0;
    unsigned code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    }
    if (length == 0 || end - p < length) {
        ++p;
        return 0xfffd;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80) {
            ++p;
            return 0xfffd;
        }
        code = (code << 6) | (p[i] & 0x3f);
    }
    p += length;
    return code;
}

} // namespace

char* writeText(char* out, std::string_view text) {
    *out++ = '"';
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Most of a text is plain: it goes in runs.
        const auto* run = p;
        while (p < end && kPlain[*p])
            ++p;
        std::memcpy(out, run, std::size_t(p - run));
        out += p - run;
        if (p == end)
            break;
        const unsigned char c = *p;
        char shortEscape = 0;
        switch (c) {
        case '"':
            shortEscape = '"';
            break;
        case '\\':
            shortEscape = '\\';
            break;
        case '\b':
            shortEscape = 'b';
            break;
        case '\f':
            shortEscape = 'f';
            break;
        case '\n':
            shortEscape = 'n';
            break;
        case '\r':
            shortEscape = 'r';
            break;
        case '\t':
            shortEscape = 't';
            break;
        default:
            break;
        }
        if (shortEscape) {
            *out++ = '\\';
            *out++ = shortEscape;
            ++p;
        } else if (c < 0x80) { // other control characters and DEL
            out = writeEscape(out, c);
            ++p;
        } else {
            const unsigned code = decodeUtf8(p, end);
            if (code > 0xffff) {
                const unsigned offset = code - 0x10000;
                out = writeEscape(out, 0xd800 + (offset >> 10));
                out = writeEscape(out, 0xdc00 + (offset & 0x3ff));
            } else {
                out = writeEscape(out, code);
            }
        }
    }
    *out++ = '"';
    return out;
}

std::size_t writtenTextSize(std::string_view text) {
    std::size_t size = 2;
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (kPlain[c]) {
            ++size;
            ++p;
        } else if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' ||
                   c == '\t') {
            size += 2;
            ++p;
        } else if (c < 0x80) {
            size += 6;
            ++p;
        } else {
            size += decodeUtf8(p, end) > 0xffff ? 12 : 6;
        }
    }
    return size;
}

namespace {

void appendString(Output& output, boost::json::string_view text) {
    // Each input byte becomes at most six output bytes (a control character).
    char* out = output.room(text.size() * 6 + 2);
    output.advanceTo(writeText(out, std::string_view(text.data(), text.size())));
}



// A double as Python's repr writes it: the shortest digits that read back the
// same, fixed notation for exponents -4 to 15, otherwise e+XX / e-XX.
std::string doubleText(double number) {
    std::string out;
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    std::string_view text(buffer, result.ptr - buffer);
    if (text == "inf" || text == "-inf" || text == "nan" || text == "-nan") {
        return text == "inf" ? "Infinity" : text == "-inf" ? "-Infinity" : "NaN";
    }
    if (text.front() == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    const auto ePos = text.find('e');
    const std::string_view mantissa = text.substr(0, ePos);
    const int exponent = std::atoi(std::string(text.substr(ePos + 1)).c_str());
    std::string digits(1, mantissa.front());
    if (mantissa.size() > 2)
        digits.append(mantissa.substr(2));

    if (exponent < -4 || exponent >= 16) {
        out.push_back(digits.front());
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out.push_back('0');
        out += std::to_string(magnitude);
    } else if (exponent >= 0) {
        const std::size_t integerDigits = exponent + 1;
        if (digits.size() <= integerDigits) {
            out += digits;
            out.append(integerDigits - digits.size(), '0');
            out += ".0";
        } else {
            out.append(digits, 0, integerDigits);
            out.push_back('.');
            out.append(digits, integerDigits);
        }
    } else {
        out += "0.";
        out.append(-exponent - 1, '0');
        out += digits;
    }
    return out;
}

// A number with a fraction or an exponent is read as the nearest double, and
// written back in Python's form of that double. Not so an integer beyond 64
// bits, which a double holds only roughly: the reader keeps it as NaN. Nor
// infinity (from 1e400), which is not JSON. Both are refused, so that the
// file keeps them as they stand.
void refuseUnwritable(double number) {
    if (std::isfinite(number))
        return;
    const QString keep = QStringLiteral("为了不改动它，这次没有写入任何内容；"
                                        "可以把它改成文本（加上引号）。");
    if (std::isnan(number))
        throw StoreError(StoreError::Kind::UnwritableNumber,
                         QStringLiteral("data.json 中有一个整数超出了 64 位，程序无法准确保存它，"
                                        "写回时会变样。") +
                             keep);
    throw StoreError(StoreError::Kind::UnwritableNumber,
                     QStringLiteral("data.json 中有一个数字（读作 %1）超出了能准确保存的范围，"
                                    "写回时会变样。")
                             .arg(QString::fromStdString(doubleText(number))) +
                         keep);
}

// ", " before every member or element but the first.
void separate(Output& out, bool& first) {
    if (!first)
        out.append(kItemSeparator.data(), kItemSeparator.size());
    first = false;
}

// The items of an object or array between their brackets, with the separators.
template <class Items, class AppendItem>
void appendItems(Output& out, char open, char close, const Items& items, AppendItem appendItem) {
    out.push_back(open);
    bool first = true;
    for (const auto& item : items) {
        separate(out, first);
        appendItem(item);
    }
    out.push_back(close);
}

void appendValue(Output& out, const boost::json::value& value, std::size_t depth = 0) {
    if (depth > kDeepestNesting)
        throw StoreError(
            StoreError::Kind::TooDeep,
            QStringLiteral("数据嵌套太深（超过 %1 层），无法写入。").arg(kDeepestNesting));
    switch (value.kind()) {
    case boost::json::kind::object:
        appendItems(out, '{', '}', value.get_object(), [&](const auto& member) {
            appendString(out, member.key());
            out.append(kNameSeparator.data(), kNameSeparator.size());
            appendValue(out, member.value(), depth + 1);
        });
        break;
    case boost::json::kind::array:
        appendItems(out, '[', ']', value.get_array(),
                    [&](const auto& element) { appendValue(out, element, depth + 1); });
        break;
    case boost::json::kind::string:
        appendString(out, value.get_string());
        break;
    case boost::json::kind::int64:
        out.append(std::to_string(value.get_int64()));
        break;
    case boost::json::kind::uint64:
        out.append(std::to_string(value.get_uint64()));
        break;
    case boost::json::kind::double_:
        refuseUnwritable(value.get_double());
        out.append(doubleText(value.get_double()));
        break;
    case boost::json::kind::bool_:
        out.append(value.get_bool() ? "true" : "false");
        break;
    case boost::json::kind::null:
        out.append("null");
        break;
    }
}

} // namespace

bool serialiseTo(const boost::json::value& value, const PieceSink& sink) {
    Output out(&sink);
    appendValue(out, value);
    return out.flush();
}

std::string serialise(const boost::json::value& value) {
    Output out(nullptr);
    appendValue(out, value);
    return out.text();
}
