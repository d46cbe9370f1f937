/*
 * Words a failure for the user, and offers register, unregister and check for the running program.
 * Those three first ask userShellPlaces for the current user's places and go no further if that
 * fails.
 */
#include "shellintegration.h"

#include <QCoreApplication>

QString shellVerbText() {
    return QStringLiteral("用 Quorvel 编辑标签");
}

// The place is stored without its root, so the registry steps prefix it here, while shortcut steps
// show their path unchanged.
QString ShellFailure::message() const {
    const QString key = QStringLiteral("HKEY_CURRENT_USER\\") + place;
    switch (step) {
    case Step::None:
        return {};
    case Step::NotAvailable:
        return QStringLiteral("此系统没有资源管理器右键菜单和“发送到”。");
    case Step::FindSendTo:
        return QStringLiteral("找不到“发送到”文件夹：%1").arg(reason);
    case Step::WriteKey:
        return QStringLiteral("无法写入注册表：%1：%2").arg(key, reason);
    case Step::RemoveKey:
        return QStringLiteral("无法从注册表删除：%1：%2").arg(key, reason);
    case Step::WriteShortcut:
        return QStringLiteral("无法创建“发送到”快捷方式：%1：%2").arg(place, reason);
    case Step::RemoveShortcut:
        return QStringLiteral("无法删除“发送到”快捷方式：%1：%2").arg(place, reason);
    }
    // Reached only when step holds none of the listed values.
    return reason;
}

ShellFailure registerShellIntegration() {
    ShellPlaces places;
    if (ShellFailure failure = userShellPlaces(&places))
        return failure;
    return registerShellIntegration(QCoreApplication::applicationFilePath(), places);
}

ShellFailure unregisterShellIntegration() {
    ShellPlaces places;
    if (ShellFailure failure = userShellPlaces(&places))
        return failure;
    return unregisterShellIntegration(places);
}

// A failure converts to true, so places that cannot be found count as not registered.
bool isShellIntegrationRegistered() {
    ShellPlaces places;
    return !userShellPlaces(&places) &&
           isShellIntegrationRegistered(QCoreApplication::applicationFilePath(), places);
}
