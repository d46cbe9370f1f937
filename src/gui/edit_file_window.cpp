#include "edit_file_window.h"

edit_file_window::edit_file_window() : QDialog(nullptr) { setupUi(this); }
