#pragma once

#include "storetypes.h"

#include <QString>

// What the windows say of a name that is refused as a new tag.
inline QString addTagRefusal(AddTagResult result) {
    switch (result) {
    case AddTagResult::Exists:
        return QStringLiteral("标签已存在！");
    case AddTagResult::HasSpace:
        return QStringLiteral("标签不能含有空格！");
    case AddTagResult::Empty:
        return QStringLiteral("请输入标签！");
    case AddTagResult::Added:
        break;
    }
    return QString();
}
