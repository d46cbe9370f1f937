#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Names as UTF-8, one after the other in one buffer: a million names cost two
// growing blocks, not a million small ones.
struct NameList {
    std::string bytes;             // every name, one after the other
    std::vector<std::size_t> ends; // where each name ends in `bytes`

    std::size_t size() const { return ends.size(); }
    std::string_view at(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(bytes).substr(begin, ends[i] - begin);
    }
    QString text(std::size_t i) const {
        const std::string_view name = at(i);
        return QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    }
    std::vector<std::string_view> views() const;

    void append(std::string_view name) {
        bytes.append(name);
        ends.push_back(bytes.size());
    }
    // As QString::toUtf8() gives it, without a byte array of its own.
    void append(const QString& name);

    static NameList of(const QStringList& names);
};
