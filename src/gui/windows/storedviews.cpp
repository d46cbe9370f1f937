#include "storedviews.h"

#include "add_window.h"
#include "edit_file_window.h"
#include "edit_window.h"
#include "search_window.h"

#include <QApplication>

void showStoredDataEverywhere() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (auto* tags = qobject_cast<add_window*>(window))
            tags->search();
        else if (auto* folder = qobject_cast<edit_window*>(window))
            folder->set_tab();
        else if (auto* editor = qobject_cast<edit_file_window*>(window))
            editor->showStored();
        else if (auto* search = qobject_cast<search_window*>(window))
            search->showStoredData();
    }
}
