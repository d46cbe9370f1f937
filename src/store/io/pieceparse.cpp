/*
 * Feeds an open file to a parser piece by piece, stopping at the first failure, and reports how
 * that ended.
 */
#include "pieceparse.h"

#include "storelimits.h"

#include <memory>

PieceParse parseInPieces(QFile& file, const PieceWriter& write,
                         const std::function<void(boost::system::error_code&)>& finish) {
    const std::unique_ptr<char[]> piece(new char[kReadingPiece]);
    PieceParse result;
    while (!result.error) {
        const qint64 length = file.read(piece.get(), kReadingPiece);
        // Checked before the length of 0 below, so that a failed read is not taken for the end.
        if (length < 0 || file.error() != QFileDevice::NoError) {
            result.end = PieceParse::End::ReadFailed;
            result.readError = file.errorString();
            return result;
        }
        if (length == 0)
            break;
        if (result.total == 0 &&
            QByteArray::fromRawData(piece.get(), int(length)).startsWith("\xef\xbb\xbf")) {
            result.end = PieceParse::End::Bom;
            return result;
        }
        result.total += length;
        // Checked before the piece is written: a file of exactly kLargestDataFile bytes is refused
        // too.
        if (result.total >= kLargestDataFile) {
            result.end = PieceParse::End::TooLarge;
            return result;
        }
        result.consumed += write(piece.get(), static_cast<std::size_t>(length), result.error);
    }
    if (!result.error)
        finish(result.error);
    if (result.error)
        result.end = PieceParse::End::Invalid;
    return result;
}
