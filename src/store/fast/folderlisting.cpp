#include "folderlisting.h"

#include "folderentries.h"
#include "memberreader.h"
#include "operations.h"

#include <future>

std::shared_ptr<NameList> listFolderEntries(const QString& folder) {
    auto entries = std::make_shared<NameList>();
    forEachFolderEntry(folder, [&](std::string_view name) { entries->append(name); });
    // The names stay for as long as the table shows them: without the room
    // that growing them left over.
    entries->bytes.shrink_to_fit();
    entries->ends.shrink_to_fit();
    return entries;
}

namespace {

// The split with the names of `file` already read by readEntryNames.
FolderSplit splitByNamesRead(const std::optional<NameList>& names, const QString& dataPath,
                             std::shared_ptr<const NameList> entries) {
    // Without a `file` object, the full reading says what is wrong.
    if (!names)
        return splitFolder(readMembers(dataPath, {"file"}), std::move(entries));
    return splitFolderByNames(*names, std::move(entries));
}

} // namespace

FolderSplit splitFolderFromFile(const QString& dataPath, NameList entries) {
    return splitByNamesRead(readEntryNames(dataPath, "file"), dataPath,
                            std::make_shared<const NameList>(std::move(entries)));
}

FolderSplit listFolder(const QString& dataPath, const QString& folder,
                       const std::function<void(int entryCount)>& listed) {
    std::future<std::optional<NameList>> fileNames =
        std::async(std::launch::async, [dataPath] { return readEntryNames(dataPath, "file"); });
    std::shared_ptr<NameList> entries = listFolderEntries(folder);
    listed(static_cast<int>(entries->size()));
    return splitByNamesRead(fileNames.get(), dataPath, std::move(entries));
}
