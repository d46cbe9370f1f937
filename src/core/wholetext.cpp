#include "wholetext.h"

#include "bigmemory.h"
#include "jsondata.h"

#include <QFile>
#include <QFileInfo>

WholeText::WholeText(const QString& path) {
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > kLargestDataFile ||
        !file.open(QIODevice::ReadOnly))
        return;
    capacity_ = static_cast<std::size_t>(info.size()) + 1;
    data_ = static_cast<char*>(bigBlocks().allocate(capacity_));
    std::size_t size = 0;
    while (size < capacity_) {
        const qint64 got = file.read(data_ + size, qint64(capacity_ - size));
        if (got < 0)
            return;
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    // One byte more than its size was asked for: a file that grew meanwhile
    // is left to the full reading.
    if (size == capacity_ || file.error() != QFileDevice::NoError)
        return;
    size_ = size;
}

WholeText::~WholeText() {
    if (data_)
        bigBlocks().deallocate(data_, capacity_);
}
