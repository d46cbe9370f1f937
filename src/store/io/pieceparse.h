#pragma once

#include <QFile>
#include <QString>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <functional>

// How reading data.json into a parser, a piece at a time, ended.
struct PieceParse {
    enum class End {
        Parsed,     // the parser took the whole text and finished it
        Bom,        // the text starts with a byte order mark
        ReadFailed, // the system could not read it: readError says why
        TooLarge,   // it grew past the largest file that is read
        Invalid,    // the parser failed (error) after `consumed` bytes
    };
    End end = End::Parsed;
    QString readError;
    boost::system::error_code error;
    std::size_t consumed = 0; // bytes the parser took
    qint64 total = 0;         // bytes read
};

// Hands a piece to the parser; returns how much of it the parser took and
// sets `error` when it fails (text after the value included).
using PieceWriter =
    std::function<std::size_t(const char* data, std::size_t size, boost::system::error_code&)>;

// How much of a file is read at a time. Small enough that a reader on a
// thread of its own, beside a window, holds little; large enough that a
// reading costs few calls.
inline constexpr qint64 kReadingPiece = qint64(1) << 20;

// Reads the open `file` to its end, kReadingPiece at a time, through `write`, then
// `finish`es the text: the whole text is never held beside what the parser
// makes of it. A file that grows meanwhile is read to its end.
PieceParse parseInPieces(QFile& file, const PieceWriter& write,
                         const std::function<void(boost::system::error_code&)>& finish);
