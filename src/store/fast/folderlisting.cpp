#include "folderlisting.h"

#include "folderentries.h"
#include "memberreader.h"
#include "operations.h"

std::shared_ptr<NameList> listFolderEntries(const QString& folder) {
    auto entries = std::make_shared<NameList>();
    forEachFolderEntry(folder, [&](std::string_view name) { entries->append(name); });
    // The names stay for as long as the table shows them: without the room
    // that growing them left over.
    entries->bytes.shrink_to_fit();
    entries->ends.shrink_to_fit();
    return entries;
}

FolderSplit splitFolderFromFile(const QString& dataPath, NameList entries) {
    return splitFolder(readMembers(dataPath, {"file"}),
                       std::make_shared<const NameList>(std::move(entries)));
}
