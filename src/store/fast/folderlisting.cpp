#include "folderlisting.h"

#include "folderentries.h"
#include "memberreader.h"
#include "operations.h"

std::shared_ptr<NameList> listFolderEntries(const QString& folder) {
    auto entries = std::make_shared<NameList>();
    // The names stay for as long as the table shows them. The room that
    // growing them left over costs nothing: a long list's blocks are mapped
    // for it, and the pages past its end are never touched.
    forEachFolderEntry(folder, [&](std::string_view name) { entries->append(name); });
    return entries;
}

FolderSplit splitFolderFromFile(const QString& dataPath, NameList entries) {
    return splitFolder(readMembers(dataPath, {"file"}),
                       std::make_shared<const NameList>(std::move(entries)));
}
