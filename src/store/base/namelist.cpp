/*
 * Packs Qt strings into one UTF-8 buffer and unpacks them again; a name begins where the one
 * before it ends, so an empty name is just a repeated end.
 */
#include "namelist.h"

#include "utf8.h"

NameViews NameList::views() const {
    NameViews names;
    names.reserve(ends.size());
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        // The views point into `bytes`: an append may move that buffer and leave them dangling.
        names.push_back(std::string_view(bytes).substr(begin, end - begin));
        begin = end;
    }
    return names;
}

void NameList::append(const QString& name) {
    for (int i = 0; i < name.size(); ++i) {
        const ushort unit = name.at(i).unicode();
        if (unit < 0xd800 || unit > 0xdfff) {
            appendUtf8(unit, &bytes);
        } else {
            // Surrogates, paired or not: Qt's own conversion of the rest.
            const QByteArray rest = name.mid(i).toUtf8();
            // Converted in one piece, so a surrogate pair is never split; nothing is left for the
            // loop.
            bytes.append(rest.constData(), static_cast<std::size_t>(rest.size()));
            break;
        }
    }
    endName();
}

NameList NameList::of(const QStringList& names) {
    NameList list;
    list.ends.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        list.append(name);
    return list;
}

QStringList NameList::texts() const {
    QStringList all;
    all.reserve(static_cast<int>(size()));
    for (std::size_t i = 0; i < size(); ++i)
        all.append(text(i));
    return all;
}
