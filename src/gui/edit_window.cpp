/*
 * Builds the dialog's widgets; with no parent, its creator must delete it.
 */
#include "edit_window.h"

edit_window::edit_window() : QDialog(nullptr) { setupUi(this); }
