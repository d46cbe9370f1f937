/*
 * Tells a path with nothing at it from a symbolic link that leads nowhere, and throws a StoreError
 * saying why the link fails.
 */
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
    // exists() follows links, so it is false for a link without a reachable target; a plain
    // missing file is no link and passes.
    if (!link.isSymLink() || link.exists())
        return;
    const QString target = link.symLinkTarget();
    // Whether following the links comes back to one of them.
    QSet<QString> seen{link.absoluteFilePath()};
    QFileInfo step(target);
    bool loop = false;
    // With a -> b -> a, b is added, then a is found in `seen`. A chain that ends at a missing file
    // leaves `loop` false.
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
    const QString why = loop ? QStringLiteral("这些链接绕成了一个圈，找不到真正的文件")
                             : QStringLiteral("链接的目标不存在（例如它所在的磁盘没有接上）");
    const QString whyInEnglish = loop ? QStringLiteral("and the links go round in a loop")
                                      : QStringLiteral("which does not exist");
    throw StoreError(StoreError::Kind::BrokenLink,
                     QStringLiteral("文件 %1 是指向 %2 的符号链接，但%3。程序不会用新文件替换"
                                    "这个链接；请接上目标，或改正、删除这个链接。")
                         .arg(shownLink, shownTarget, why),
                     QStringLiteral("%1 is a symbolic link to %2, %3; the link is not replaced")
                         .arg(shownLink, shownTarget, whyInEnglish));
}

bool nothingAt(const QString& path) {
    refuseBrokenLink(path);
    // The check above must come first: exists() alone would report a broken link as a free place.
    return !QFileInfo::exists(path);
}
