#pragma once

#include "database.h"
#include "namelist.h"

#include <QString>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads data.json at `path` as JsonData::read_file does, every rule of the
// text included, but builds only the named members of the top-level object:
// the others are parsed and checked, then dropped. A reader that needs only
// the tags or only the file names thus skips most of the building. Member
// order and repeated names come out as a full read gives them. A text that is
// not a top-level object is kept whole; a text that fails is read again in full,
// which throws the reason.
using MemberNames = std::initializer_list<std::string_view>;
Database readMembers(const QString& path, MemberNames members);

// Some entries of an object member, such as some files' lists in `file`.
struct MemberEntry {
    std::string_view member;
    std::vector<std::string_view> keys;
};
// The same, but of `entry.member` (one of `members`), when it is an object,
// only the entries named in `entry.keys` are built: a reader of a few files'
// tags skips building every other file.
Database readMembers(const QString& path, MemberNames members, const MemberEntry& entry);
// The same with `file` narrowed to the entries of `fileNames`.
Database readWithFileEntries(const QString& path, MemberNames members,
                             const QStringList& fileNames);

// The texts of the top-level member `member`, a list of texts, in order.
// Nothing when the text fails, or the member is missing, no list, or holds
// anything but texts: a full read then tells.
std::optional<NameList> readListTexts(const QString& path, std::string_view member);

// The names of `file`, in stored order, whose tag lists hold every one of
// `chosen` (UTF-8), as filesWithAllTags finds them in a full read, but
// without building the database: a text exactly in the written form is
// looked at in place, any other is parsed as it is read. Nothing when the
// text fails, `file` is missing or no object, or a name stands twice in it:
// a full read then tells.
std::optional<NameList> readFilesWithAllTags(const QString& path, std::vector<std::string> chosen);


// `file_all`, as recordedFileNames gives it, from data.json at `path`, read
// without building the database.
NameList recordedFileNamesOfFile(const QString& path);
// The files with every one of `chosenTags`, as filesWithAllTags finds them,
// from data.json at `path` without building `file`. Failures are thrown as
// StoreError.
QStringList filesWithAllTagsOfFile(const QString& path, const QStringList& chosenTags);
