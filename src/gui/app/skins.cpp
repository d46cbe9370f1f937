#include "skins.h"

#include <QFile>

// The resources live in a static library: they are registered before first use.
static void registerSkinResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(skins);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {
QString builtInSheet(const QString& resource) {
    registerSkinResources();
    QFile file(resource);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}
} // namespace

QString darkStyleSheet() {
    return builtInSheet(QStringLiteral(":/skins/dark.qss"));
}

QString grayDarkStyleSheet() {
    return builtInSheet(QStringLiteral(":/skins/graydark.qss"));
}
