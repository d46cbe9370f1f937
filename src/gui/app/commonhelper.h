#pragma once

#include <QString>

// Reads style-sheet files.
class CommonHelper {
public:
    CommonHelper() = default;

    // The whole file as text, decoded strictly as UTF-8. Throws StyleSheetError when
    // the file is missing, unreadable or not valid UTF-8.
    static QString readQss(const QString& path);
};
