#include "folderentries.h"

#include <QByteArray>
#include <QFile>
#include <QTextCodec>

#include <cstring>
#include <dirent.h>
#include <memory>

namespace {

// Whether QFile::decodeName reads ASCII names as they stand, as every locale
// in use does; then those names need no decoding to be the UTF-8 of what Qt
// would give.
bool asciiNamesReadAsThemselves() {
    static const bool same = [] {
        QByteArray ascii;
        for (int c = 1; c < 0x80; ++c)
            ascii.append(static_cast<char>(c));
        return QFile::decodeName(ascii) == QLatin1String(ascii);
    }();
    return same;
}

// A name as QFile::decodeName reads it, but for a leading U+FEFF, which that
// drops as if it were a byte-order mark.
QString decodedName(const char* name, std::size_t length) {
    static QTextCodec* const codec = QTextCodec::codecForLocale();
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec->toUnicode(name, static_cast<int>(length), &state);
}

bool isAscii(const char* name, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

// The names straight from readdir: a folder of a million entries is listed
// without looking at each entry's type, which the folder window does not need.
void forEachFolderEntry(const QString& folder,
                        const std::function<void(std::string_view utf8Name)>& take) {
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(QFile::encodeName(folder).constData()),
                                                     closedir);
    if (!stream)
        return;
    const bool asciiAsItself = asciiNamesReadAsThemselves();
    while (const dirent* entry = readdir(stream.get())) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::size_t length = std::strlen(name);
        if (asciiAsItself && isAscii(name, length)) {
            take(std::string_view(name, length));
        } else {
            const QByteArray utf8 = decodedName(name, length).toUtf8();
            take(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        }
    }
}
