/*
 * Finds a name by binary search over places sorted by UTF-8 bytes, so adding comes first, then
 * sort(), then foldersOf(); a name added later stays unfound until the next sort().
 */
#include "knownplaces.h"

#include <algorithm>
#include <numeric>

void KnownPlaces::add(std::string_view name, const std::vector<std::string>& folders) {
    names_.append(name);
    for (const std::string& folder : folders)
        folders_.append(folder);
    folderEnds_.push_back(std::uint32_t(folders_.size()));
}

void KnownPlaces::sort() {
    sorted_.resize(names_.size());
    std::iota(sorted_.begin(), sorted_.end(), 0);
    // Stable, so equal names stay in the order added and lower_bound lands on the first.
    std::stable_sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return names_.at(a) < names_.at(b);
    });
}

QStringList KnownPlaces::foldersOf(const QString& name) const {
    const QByteArray utf8 = name.toUtf8();
    const std::string_view wanted(utf8.constData(), std::size_t(utf8.size()));
    const auto found = std::lower_bound(
        sorted_.begin(), sorted_.end(), wanted,
        [this](std::uint32_t place, std::string_view text) { return names_.at(place) < text; });
    QStringList folders;
    if (found == sorted_.end() || names_.at(*found) != wanted)
        return folders;
    // With folderEnds_ 2, 5, place 1 owns folders 2 to 4.
    for (std::uint32_t i = *found == 0 ? 0 : folderEnds_[*found - 1]; i < folderEnds_[*found]; ++i)
        folders << folders_.text(i);
    return folders;
}
