#include "screenfit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// The screen the user works on: where the pointer is.
QRect availableArea() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Moves and shrinks `frame` (the window with its title bar) into `area`.
QRect fitted(QRect frame, const QRect& area) {
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
    return frame;
}

} // namespace

void showOnScreen(QWidget* window) {
    const QRect area = availableArea();
    if (area.isEmpty()) {
        window->show();
        return;
    }
    // Before it is shown the frame is not known: fit the window itself first,
    // then once more with its frame.
    window->resize(window->size().boundedTo(area.size()));
    window->show();
    const QRect frame = window->frameGeometry();
    const QRect target = fitted(frame, area);
    if (target == frame)
        return;
    const QSize frameExtra = frame.size() - window->size();
    window->resize(target.size() - frameExtra);
    window->move(target.topLeft());
}
