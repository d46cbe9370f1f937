#pragma once

#include "bigarray.h"
#include "utf8.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Views of names, each into bytes kept elsewhere.
using NameViews = BigArray<std::string_view>;

// Names as UTF-8, one after the other in one buffer: a million names cost two
// growing blocks, not a million small ones, and each block the two leave
// behind as they grow goes back to the system (BigArrayAllocator).
struct NameList {
    // Every name, one after the other, and where each ends: in 32 bits, as
    // the names of data.json or of a folder take far less than 4 GB.
    BigString bytes;
    BigArray<std::uint32_t> ends;

    std::size_t size() const { return ends.size(); }
    std::string_view at(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(bytes).substr(begin, ends[i] - begin);
    }
    QString text(std::size_t i) const {
        const std::string_view name = at(i);
        return textOfUtf8(name.data(), static_cast<int>(name.size()));
    }
    NameViews views() const;

    void append(std::string_view name) {
        bytes.append(name);
        endName();
    }
    // Ends the name whose bytes were appended last.
    void endName() { ends.push_back(static_cast<std::uint32_t>(bytes.size())); }
    // As QString::toUtf8() gives it, without a byte array of its own.
    void append(const QString& name);

    static NameList of(const QStringList& names);
    // Every name as a QString, in order.
    QStringList texts() const;
};
