/*
 * Windows side of the file size limit: reports it unavailable and changes nothing.
 */
#include "processlimits.h"

struct FileSizeLimit::Saved {};

QString fileSizeLimitUnavailable() {
    return QStringLiteral("Windows has no limit on the size of written files");
}

FileSizeLimit::FileSizeLimit() : saved_(nullptr) {}

FileSizeLimit::~FileSizeLimit() = default;
