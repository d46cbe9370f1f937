#pragma once

#include "database.h"

#include <QString>
#include <initializer_list>
#include <string_view>

// Reads data.json at `path` as JsonData::read_file does, every rule of the
// text included, but builds only the named members of the top-level object:
// the others are parsed and checked, then dropped. A reader that needs only
// the tags or only the file names thus skips most of the building. Member
// order and repeated names come out as a full read gives them. A text that is
// not a top-level object is kept whole; a text that fails is read again in full,
// which throws the reason.
using MemberNames = std::initializer_list<std::string_view>;
Database readMembers(const QString& path, MemberNames members);

// One entry of an object member, such as one file's list in `file`.
struct MemberEntry {
    std::string_view member;
    std::string_view key;
};
// The same, but of `entry.member` (one of `members`), when it is an object,
// only the entry named `entry.key` is built: a reader of one file's tags
// skips building every other file.
Database readMembers(const QString& path, MemberNames members, MemberEntry entry);
