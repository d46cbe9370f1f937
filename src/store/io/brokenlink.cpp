#include "brokenlink.h"

#include "storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// As the system gives up on a path.
constexpr int kDeepestLinks = 40;

} // namespace

void refuseBrokenLink(const QString& path) {
    const QFileInfo link(path);
    if (!link.isSymLink() || link.exists())
        return;
    const QString target = link.symLinkTarget();
    // Whether following the links comes back to one of them.
    QSet<QString> seen{link.absoluteFilePath()};
    QFileInfo step(target);
    bool loop = false;
    for (int depth = 0; step.isSymLink(); ++depth) {
        if (depth == kDeepestLinks || seen.contains(step.absoluteFilePath())) {
            loop = true;
            break;
        }
        seen.insert(step.absoluteFilePath());
        step = QFileInfo(step.symLinkTarget());
    }
    const QString shownLink = QDir::toNativeSeparators(path);
    const QString shownTarget = QDir::toNativeSeparators(target);
    if (loop)
        throw StoreError(
            StoreError::Kind::BrokenLink,
            QStringLiteral("文件 %1 是指向 %2 的符号链接，但这些链接绕成了一个圈，找不到真正的文件。"
                           "程序不会用新文件替换这个链接；请改正或删除它。")
                .arg(shownLink, shownTarget),
            QStringLiteral("%1 is a symbolic link to %2, and the links go round in a loop; the "
                           "link is not replaced")
                .arg(shownLink, shownTarget));
    throw StoreError(
        StoreError::Kind::BrokenLink,
        QStringLiteral("文件 %1 是指向 %2 的符号链接，但链接的目标不存在（例如它所在的磁盘没有接上）。"
                       "程序不会用新文件替换这个链接；请接上目标，或删除这个链接。")
            .arg(shownLink, shownTarget),
        QStringLiteral("%1 is a symbolic link to %2, which does not exist; the link is not "
                       "replaced")
            .arg(shownLink, shownTarget));
}

bool nothingAt(const QString& path) {
    refuseBrokenLink(path);
    return !QFileInfo::exists(path);
}
