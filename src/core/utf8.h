#pragma once

#include <QByteArray>
#include <QString>

// Offset of the first byte that does not belong to a valid UTF-8 sequence
// (overlong forms and encoded surrogates included), or -1 when all are valid.
int firstInvalidUtf8(const QByteArray& bytes);

// "第 L 行第 C 列" for a byte offset: lines and columns from 1, columns in characters.
QString textPosition(const QByteArray& bytes, int offset);

// A name as messages show it: in double quotes, with quotation marks and
// reverse solidi escaped and control characters as \u escapes, so that an
// empty name or one holding a line break shows as what it is.
QString quotedName(const QString& name);
