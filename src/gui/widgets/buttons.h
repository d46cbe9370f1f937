#pragma once

#include <QAbstractButton>
#include <initializer_list>
#include <utility>

// Connects each button's click to the window's slot that stands beside it.
template <class Window>
void connectClicks(Window* window,
                   std::initializer_list<std::pair<QAbstractButton*, void (Window::*)()>> clicks) {
    for (const auto& [button, slot] : clicks)
        QObject::connect(button, &QAbstractButton::clicked, window, slot);
}
