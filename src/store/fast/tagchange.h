#pragma once

#include "storetypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The changes of the tags themselves made in data.json's text, under its lock
// (held by the caller), with the bytes and answers of the same change of the
// whole database: addTags, del_mark of each name (after the refusals that
// TagStore::deleteTags makes), renameTag. Only what changes is made anew; the
// rest of the text is written as it stands, so that a change costs about what
// reading and writing the bytes costs.
//
// When data.json is not exactly in the written form, or anything in it is
// out of the ordinary for the change (a member missing or of another kind, a
// list holding a name twice where the change would touch it), `whole` runs
// instead: the change of the whole database, which also tells what is wrong.
// Each returns whether the change was made (or judged) in the text; false
// when `whole` ran.
bool addTagsInText(const QString& dataPath, const QStringList& names,
                   std::vector<AddTagResult>* results, const std::function<void()>& whole);
// When the change is made in the text, `backUp`, when given, runs once the
// text shows that a deletion or a merge will be made, before its text is
// written (the backup is then made meanwhile), and `beforeReplace` right before
// data.json is replaced (the backup waits there); `whole` is given neither.
bool deleteTagsInText(const QString& dataPath, const QStringList& names, TagRefusals* refused,
                      const std::function<void()>& whole, const std::function<void()>& backUp = {},
                      const std::function<void()>& beforeReplace = {});
bool renameTagInText(const QString& dataPath, const QString& oldName, const QString& newName,
                     RenameTagResult* result, const std::function<void()>& whole,
                     const std::function<void()>& backUp = {},
                     const std::function<void()>& beforeReplace = {});
