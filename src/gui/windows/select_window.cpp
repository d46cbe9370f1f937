#include "select_window.h"

#include "add_window.h"
#include "edit_window.h"
#include "interaction.h"
#include "screenfit.h"
#include "search_window.h"

select_window::select_window() : QMainWindow(nullptr) {
    setupUi(this);
    connect(pushButton_3, &QPushButton::clicked, this, &select_window::add_show);
    connect(pushButton_2, &QPushButton::clicked, this, &select_window::edit_show);
    connect(pushButton, &QPushButton::clicked, this, &select_window::search_show);
}

select_window::~select_window() = default;

void select_window::closeEvent(QCloseEvent* event) {
    // The dialogs go with the main window, and with them the program: none
    // is left on screen without the window that leads back to the others.
    form.reset();
    QMainWindow::closeEvent(event);
}

void select_window::hold(std::unique_ptr<QDialog> window) {
    form = std::move(window);
    showOnScreen(form.get());
}

void select_window::add_show() {
    // The tag window reports a list it cannot read itself, and opens regardless.
    hold(std::make_unique<add_window>());
}

void select_window::edit_show() {
    hold(std::make_unique<edit_window>());
}

void select_window::search_show() {
    try {
        hold(std::make_unique<search_window>());
    } catch (const std::exception&) {
        interaction().notice(this, QStringLiteral("请先自定义标签！"));
    }
}
