/*
 * Builds the dialog's widgets; with no parent, its creator must delete it.
 */
#include "search_window.h"

search_window::search_window() : QDialog(nullptr) { setupUi(this); }
