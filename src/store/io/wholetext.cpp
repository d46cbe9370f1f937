#include "wholetext.h"

#include "bigmemory.h"
#include "jsondata.h"
#include "storeerror.h"
#include "storelimits.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

WholeText::WholeText(const QString& path) {
    mapping_.emplace(path, static_cast<std::size_t>(kLargestDataFile));
    if (mapping_->available()) {
        data_ = mapping_->bytes().data();
        size_ = mapping_->bytes().size();
        return;
    }
    mapping_.reset();

    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > kLargestDataFile ||
        !file.open(QIODevice::ReadOnly))
        return;
    capacity_ = static_cast<std::size_t>(info.size()) + 1;
    read_ = static_cast<char*>(bigBlocks().allocate(capacity_));
    std::size_t size = 0;
    while (size < capacity_) {
        const qint64 got = file.read(read_ + size, qint64(capacity_ - size));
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
    data_ = read_;
    size_ = size;
}

WholeText::~WholeText() {
    if (read_)
        bigBlocks().deallocate(read_, capacity_);
}

void writeMadeFrom(WholeText& whole, const QString& path,
                   const std::function<bool(const PieceSink&)>& produce,
                   const std::function<void()>& startOver,
                   const std::function<void()>& beforeReplace) {
    if (!whole.intact())
        return startOver();
    try {
        const std::string_view text = whole.text();
        JsonData::write_pieces(path, [&](const PieceSink& put) {
            // Pieces of the text go out some at a time, let go a megabyte at
            // a time once written: the new file's pages can then be the old
            // file's. Not each piece: letting go costs a flush of the
            // processor's address cache, and a change in many places makes
            // thousands of pieces.
            constexpr std::size_t kStep = std::size_t(1) << 20;
            std::size_t letGo = 0;
            const PieceSink putPiece = [&](std::string_view piece) {
                const char* data = piece.data();
                std::size_t size = piece.size();
                if (size == 0)
                    return true;
                if (data < text.data() || data + size > text.data() + text.size())
                    return put(piece);
                while (size > 0) {
                    const std::size_t step = std::min(size, kStep);
                    if (!put(std::string_view(data, step)))
                        return false;
                    data += step;
                    size -= step;
                    const auto written = static_cast<std::size_t>(data - text.data());
                    if (written - letGo >= kStep) {
                        whole.release(written);
                        letGo = written;
                    }
                }
                return true;
            };
            // Checked again at the end: bytes that vanished meanwhile may
            // have been written as zeros, or not at all.
            return produce(putPiece) && whole.intact();
        }, beforeReplace);
    } catch (const StoreError&) {
        if (whole.intact())
            throw;
        startOver();
    }
}

bool writeSpliced(WholeText& whole, const QString& path, std::vector<Splice> splices,
                  const std::function<void()>& startOver,
                  const std::function<void()>& beforeReplace) {
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    for (std::size_t i = 1; i < splices.size(); ++i)
        if (splices[i].begin < splices[i - 1].end) {
            startOver();
            return false;
        }
    bool startedOver = false;
    const std::string_view text = whole.text();
    writeMadeFrom(
        whole, path,
        [&](const PieceSink& put) {
            std::size_t from = 0;
            for (const Splice& splice : splices) {
                if (!put(text.substr(from, splice.begin - from)) || !put(splice.with))
                    return false;
                from = splice.end;
            }
            return put(text.substr(from));
        },
        [&] {
            startedOver = true;
            startOver();
        },
        beforeReplace);
    return !startedOver;
}
