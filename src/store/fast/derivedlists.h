#pragma once

#include "canonicaltext.h"
#include "wholetext.h"

#include <QString>
#include <boost/json/object.hpp>
#include <optional>
#include <vector>

// The folder window's save: updateDerivedLists on data.json, under its lock
// held by the caller, with the result of changeDataFile to the byte. When data.json is exactly in
// the written form, the names that `file_all` and the lists of `mark` gain
// are added to its text, the rest kept as it stands, and a text that gains
// nothing is left as it is. Otherwise the whole database is read, brought up
// to date and written; its failures are thrown as StoreError.
void updateDerivedListsOfFile(const QString& dataPath);

// The same save for some files alone (updateDerivedListsOf), as insertions
// into the text that `layout` lays out, with the lists of "mark": `files`
// holds those files' entries of `file` as they are after a change, in their
// order in `file`. Nothing when a value is not what the save expects: the
// change of the whole database then says what is wrong.
std::optional<std::vector<Splice>> derivedListsSplices(const CanonicalLayout& layout,
                                                       const boost::json::object& files);
