#include "showitem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>

// The freedesktop.org file manager interface, which Nautilus, Dolphin, Nemo,
// Caja, Thunar and others serve on the session bus.
bool showItemInFileManager(const QString& filePath) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* registry = bus.isConnected() ? bus.interface() : nullptr;
    if (!registry)
        return false;
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (!registry->isServiceRegistered(service).value() &&
        !registry->activatableServiceNames().value().contains(service))
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                       service, QStringLiteral("ShowItems"));
    // The item as a file: URL, so that no character of the path is read as syntax.
    call << QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)} << QString();
    return bus.send(call);
}
