/*
 * Makes a dialog without a parent and lets setupUi() fill it from the form.
 */
#include "add_window.h"

add_window::add_window() : QDialog(nullptr) { setupUi(this); }
