/*
 * A dialog that inherits its form's class, so the form's widgets are members of the window itself.
 */
#pragma once

#include "dialogtr.h"
#include "ui_add_mark.h"

#include <QDialog>

class add_window : public QDialog, public add_mark::Ui_Dialog {
    Q_OBJECT

public:
    add_window();
};
