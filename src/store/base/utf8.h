#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// The text of UTF-8 bytes, every character kept. QString::fromUtf8 drops a
// leading U+FEFF, taking it for a byte-order mark; in a name it is a
// character like any other.
QString textOfUtf8(const char* data, int size);
inline QString textOfUtf8(const QByteArray& bytes) {
    return textOfUtf8(bytes.constData(), bytes.size());
}

// Offset of the first byte that does not belong to a valid UTF-8 sequence
// (overlong forms and encoded surrogates included), or -1 when all are valid.
int firstInvalidUtf8(const QByteArray& bytes);

// "第 L 行第 C 列" for a byte offset: lines and columns from 1, columns in characters.
QString textPosition(const QByteArray& bytes, int offset);

// A name as messages show it: in double quotes, with quotation marks and
// reverse solidi escaped and control characters as \u escapes, so that an
// empty name or one holding a line break shows as what it is.
QString quotedName(const QString& name);

// Appends the UTF-8 bytes of the code point `point` (not a surrogate) to a
// string of chars.
template <class Utf8> inline void appendUtf8(char32_t point, Utf8* utf8) {
    if (point < 0x80) {
        utf8->push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        utf8->push_back(static_cast<char>(0xc0 | (point >> 6)));
        utf8->push_back(static_cast<char>(0x80 | (point & 0x3f)));
    } else if (point < 0x10000) {
        utf8->push_back(static_cast<char>(0xe0 | (point >> 12)));
        utf8->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
        utf8->push_back(static_cast<char>(0x80 | (point & 0x3f)));
    } else {
        utf8->push_back(static_cast<char>(0xf0 | (point >> 18)));
        utf8->push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3f)));
        utf8->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
        utf8->push_back(static_cast<char>(0x80 | (point & 0x3f)));
    }
}
