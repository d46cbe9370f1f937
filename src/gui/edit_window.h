/*
 * A dialog that inherits its widgets directly from the generated edit_file form.
 */
#pragma once

#include "dialogtr.h"
#include "ui_edit_file.h"

#include <QDialog>

class edit_window : public QDialog, public edit_file::Ui_Dialog {
    Q_OBJECT

public:
    edit_window();
};
