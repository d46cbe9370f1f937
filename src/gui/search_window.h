/*
 * A dialog that inherits its widgets directly from the generated search form.
 */
#pragma once

#include "dialogtr.h"
#include "ui_search.h"

#include <QDialog>

class search_window : public QDialog, public search::Ui_Dialog {
    Q_OBJECT

public:
    search_window();
};
