/*
 * Converts and checks UTF-8 and words names and positions for messages. The byte scans step by
 * whole sequences or tell continuation bytes by their top two bits, 10.
 */
#include "utf8.h"

#include <cstring>

QString textOfUtf8(const char* data, int size) {
    constexpr char kFeff[] = "\xef\xbb\xbf";
    int leading = 0;
    // Seven bytes that begin with two such marks stop at leading = 2, as one byte is left.
    while (size - 3 * leading >= 3 && std::memcmp(data + 3 * leading, kFeff, 3) == 0)
        ++leading;
    if (leading == 0)
        return QString::fromUtf8(data, size);
    QString text(leading, QChar(0xfeff));
    // What follows does not begin with U+FEFF, so fromUtf8 has none to drop.
    text += QString::fromUtf8(data + 3 * leading, size - 3 * leading);
    return text;
}

// Offset of the first byte that is not part of a valid UTF-8 sequence, or -1.
int firstInvalidUtf8(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int size = bytes.size();
    int i = 0;
    while (i < size) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // Bounds for the second byte only: E0 80 would be overlong, so after E0 it must be at
        // least A0.
        unsigned char low = 0x80, high = 0xbf;
        if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            if (c == 0xe0)
                low = 0xa0;
            if (c == 0xed)
                high = 0x9f; // no encoded surrogates
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            if (c == 0xf0)
                low = 0x90;
            if (c == 0xf4)
                high = 0x8f;
        } else {
            return i;
        }
        // The length is tested first, so a sequence cut off by the end is reported at its lead
        // byte and nothing past the end is read.
        if (size - i < length || data[i + 1] < low || data[i + 1] > high)
            return i;
        for (int k = 2; k < length; ++k)
            if ((data[i + k] & 0xc0) != 0x80)
                return i;
        i += length;
    }
    return -1;
}

// Line and column (both from 1, columns in characters) of a byte offset.
QString textPosition(const QByteArray& bytes, int offset) {
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xc0) != 0x80) {
            ++column;
        }
    }
    return QStringLiteral("第 %1 行第 %2 列").arg(line).arg(column);
}

QString quotedName(const QString& name) {
    QString out = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}
