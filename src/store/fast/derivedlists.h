#pragma once

#include <QString>

// The folder window's save: updateDerivedLists on data.json under its lock,
// with the result of changeDataFile to the byte. When data.json is exactly in
// the written form, the names that `file_all` and the lists of `mark` gain
// are added to its text, the rest kept as it stands, and a text that gains
// nothing is left as it is. Otherwise the whole database is read, brought up
// to date and written; its failures are thrown as StoreError.
void updateDerivedListsOfFile(const QString& dataPath);
