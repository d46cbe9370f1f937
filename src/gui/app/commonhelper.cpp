/*
 * Reads a style sheet whole and hands it on as text only if every byte is valid UTF-8. Each
 * failure found on the way is thrown as a StyleSheetError naming the path.
 */
#include "commonhelper.h"

#include "failure.h"
#include "utf8.h"

#include <QDir>
#include <QFile>

QString CommonHelper::readQss(const QString& path) {
    const QString shownPath = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.exists())
        throw StyleSheetError(QStringLiteral("文件 %1 不存在。").arg(shownPath));
    if (!file.open(QIODevice::ReadOnly))
        throw StyleSheetError(
            QStringLiteral("无法打开文件 %1：%2").arg(shownPath, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own, so error() tells a failed read from an empty or
    // short file.
    const bool failed = file.error() != QFileDevice::NoError;
    file.close();
    if (failed)
        throw StyleSheetError(
            QStringLiteral("无法读取文件 %1：%2").arg(shownPath, file.errorString()));
    // Checked before decoding, because fromUtf8() would silently put replacement characters in
    // place of bad bytes.
    const int bad = firstInvalidUtf8(bytes);
    if (bad >= 0)
        throw StyleSheetError(QStringLiteral("文件 %1 不是有效的 UTF-8 文本（%2）。")
                                  .arg(shownPath, textPosition(bytes, bad)));
    return QString::fromUtf8(bytes);
}
