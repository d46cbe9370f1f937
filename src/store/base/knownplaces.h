#pragma once

#include "namelist.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string_view>
#include <vector>

// Where recorded names were seen and still exist, for many look-ups in a row
// (a window's tooltips): every name and folder as UTF-8 in two buffers, and
// the names' places in sorted order to find one. Some sixty bytes a name,
// where a hash of texts and lists of texts takes a few hundred.
class KnownPlaces {
public:
    // Adds `name`, seen in `folders`, newest first. Of a name added twice,
    // the first stands.
    void add(std::string_view name, const std::vector<std::string>& folders);
    // Makes the names ready to be found, once every one is added.
    void sort();
    // The folders of `name`, newest first; none for a name not added.
    QStringList foldersOf(const QString& name) const;
    std::size_t size() const { return names_.size(); }

private:
    NameList names_;
    NameList folders_;
    std::vector<std::uint32_t> folderEnds_; // of each name: one past its last in folders_
    std::vector<std::uint32_t> sorted_;     // the names' places, by their bytes
};
