/*
 * A dialog that inherits its widgets directly from the generated edit_filemark form.
 */
#pragma once

#include "dialogtr.h"
#include "ui_edit_filemark.h"

#include <QDialog>

class edit_file_window : public QDialog, public edit_filemark::Ui_Dialog {
    Q_OBJECT

public:
    edit_file_window();
};
