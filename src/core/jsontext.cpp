/*
 * Writes a JSON value as one line of ASCII text. serialise starts an empty string and hands it to
 * appendValue, which walks the value recursively and passes keys and strings to appendString and
 * doubles to appendDouble. The helpers add only at the end of that one string, so the order of the
 * calls is the order of the text. Strings are read as UTF-8.
 */
#include "jsontext.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Bytes that stand for themselves inside a string: printable ASCII but for the
// quotation mark and the reverse solidus.
constexpr std::array<bool, 256> makePlainTable() {
    std::array<bool, 256> table{};
    for (int c = 0x20; c <= 0x7e; ++c)
        table[c] = c != '"' && c != '\\';
    return table;
}
// Filled at compile time and indexed by an unsigned byte; DEL and the bytes from 0x80 up stay
// false.
constexpr std::array<bool, 256> kPlain = makePlainTable();

// Writes the low 16 bits of unit, so 0xe9 ends in 00e9. A larger code point must be split by the
// caller, or its upper bits are lost.
void appendEscape(std::string& out, unsigned unit) {
    char escape[6] = {'\\',
                      'u',
                      kHexDigits[(unit >> 12) & 0xf],
                      kHexDigits[(unit >> 8) & 0xf],
                      kHexDigits[(unit >> 4) & 0xf],
                      kHexDigits[unit & 0xf]};
    out.append(escape, 6);
}

// Decodes one UTF-8 sequence starting at p (a non-ASCII lead byte). Returns the
// code point and advances p; a malformed sequence yields U+FFFD for one byte.
unsigned decodeUtf8(const unsigned char*& p, const unsigned char* end) {
    const unsigned lead = *p;
    int length = 0;
    unsigned code = 0;
    // Continuation bytes, 0xc0, 0xc1 and bytes above 0xf4 cannot begin a sequence; they leave
    // length at 0.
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
    // The length is checked before any following byte is read. Only one byte is skipped, so a
    // cut-off e2 82 at the end of the text gives U+FFFD twice.
    if (length == 0 || end - p < length) {
        ++p;
        return 0xfffd;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80) {
            ++p;
            return 0xfffd;
        }
        // Each continuation byte adds six bits: for c3 a9, code is 3, then 3 << 6 | 0x29, which is
        // 0xe9.
        code = (code << 6) | (p[i] & 0x3f);
    }
    p += length;
    return code;
}

void appendString(std::string& out, boost::json::string_view text) {
    out.push_back('"');
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const auto* run = p;
        // A whole run of plain bytes is copied with one append; the run may be empty when two
        // escapes follow each other.
        while (p < end && kPlain[*p])
            ++p;
        out.append(reinterpret_cast<const char*>(run), p - run);
        if (p == end)
            break;
        const unsigned char c = *p;
        switch (c) {
        case '"':
            out.append("\\\"", 2);
            ++p;
            continue;
        case '\\':
            out.append("\\\\", 2);
            ++p;
            continue;
        case '\b':
            out.append("\\b", 2);
            ++p;
            continue;
        case '\f':
            out.append("\\f", 2);
            ++p;
            continue;
        case '\n':
            out.append("\\n", 2);
            ++p;
            continue;
        case '\r':
            out.append("\\r", 2);
            ++p;
            continue;
        case '\t':
            out.append("\\t", 2);
            ++p;
            continue;
        default:
            break;
        }
        if (c < 0x80) { // other control characters and DEL
            appendEscape(out, c);
            ++p;
            continue;
        }
        // decodeUtf8 moves p on by at least one byte, so the loop makes progress on malformed text
        // too.
        const unsigned code = decodeUtf8(p, end);
        if (code > 0xffff) {
            // The offset has 20 bits, ten for each surrogate: U+1F600 gives offset 0xf600, hence
            // d83d and de00.
            const unsigned offset = code - 0x10000;
            appendEscape(out, 0xd800 + (offset >> 10));
            appendEscape(out, 0xdc00 + (offset & 0x3ff));
        } else {
            appendEscape(out, code);
        }
    }
    out.push_back('"');
}

// A double as Python's repr writes it: the shortest digits that read back the
// same, fixed notation for exponents -4 to 15, otherwise e+XX / e-XX.
void appendDouble(std::string& out, double number) {
    char buffer[64];
    // Without a precision, to_chars gives the shortest digits that read back the same; the longest
    // such text of a double is far below 64 characters.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    std::string_view text(buffer, result.ptr - buffer);
    // These have no exponent, so they must leave before the search for 'e' below.
    if (text == "inf" || text == "-inf" || text == "nan" || text == "-nan") {
        out += text == "inf" ? "Infinity" : text == "-inf" ? "-Infinity" : "NaN";
        return;
    }
    // With the sign out of the way the text starts with a digit. Negative zero keeps its sign and
    // comes out as -0.0.
    if (text.front() == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    const auto ePos = text.find('e');
    const std::string_view mantissa = text.substr(0, ePos);
    // atoi needs a terminated string, which the buffer is not, hence the copy; it accepts the
    // leading plus sign.
    const int exponent = std::atoi(std::string(text.substr(ePos + 1)).c_str());
    std::string digits(1, mantissa.front());
    // Drops the point: 1.25 becomes 125, while a lone digit has nothing after it to add.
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
        // The exponent has at least two digits: 1.5e-07, 1e+16.
        if (magnitude < 10)
            out.push_back('0');
        out += std::to_string(magnitude);
    } else if (exponent >= 0) {
        const std::size_t integerDigits = exponent + 1;
        // The digits end before the point does: 1500 is 15 with exponent 3, so two zeros are
        // added, then .0 to keep it a double.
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
        // For 0.00125 the exponent is -3, which puts two zeros between the point and 125.
        out.append(-exponent - 1, '0');
        out += digits;
    }
}

// Recurses once for each level of nesting. Members are written in the order the object holds them,
// and empty containers come out as {} and [].
void appendValue(std::string& out, const boost::json::value& value) {
    switch (value.kind()) {
    case boost::json::kind::object: {
        const auto& object = value.get_object();
        out.push_back('{');
        bool first = true;
        for (const auto& member : object) {
            if (!first)
                out.append(", ", 2);
            first = false;
            appendString(out, member.key());
            out.append(": ", 2);
            appendValue(out, member.value());
        }
        out.push_back('}');
        break;
    }
    case boost::json::kind::array: {
        const auto& array = value.get_array();
        out.push_back('[');
        bool first = true;
        for (const auto& element : array) {
            if (!first)
                out.append(", ", 2);
            first = false;
            appendValue(out, element);
        }
        out.push_back(']');
        break;
    }
    case boost::json::kind::string:
        appendString(out, value.get_string());
        break;
    case boost::json::kind::int64:
        out += std::to_string(value.get_int64());
        break;
    case boost::json::kind::uint64:
        out += std::to_string(value.get_uint64());
        break;
    case boost::json::kind::double_:
        appendDouble(out, value.get_double());
        break;
    case boost::json::kind::bool_:
        out += value.get_bool() ? "true" : "false";
        break;
    case boost::json::kind::null:
        out += "null";
        break;
    }
}

} // namespace

std::string serialise(const boost::json::value& value) {
    std::string out;
    out.reserve(1 << 16);
    appendValue(out, value);
    return out;
}
