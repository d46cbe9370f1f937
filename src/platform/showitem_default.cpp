#include "showitem.h"

// No desktop service: Explorer is started with /select instead (filemanager.cpp).
bool showItemInFileManager(const QString&) {
    return false;
}
