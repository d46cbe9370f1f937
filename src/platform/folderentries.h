#pragma once

#include <QString>

#include <functional>
#include <string_view>

// Hands `take` the name of everything in `folder` (files, folders, links,
// hidden or not, but not "." and ".."), in the order the system lists them,
// as the UTF-8 of the name Qt gives the entry; nothing when the folder cannot
// be read.
void forEachFolderEntry(const QString& folder,
                        const std::function<void(std::string_view utf8Name)>& take);
