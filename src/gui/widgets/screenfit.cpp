#include "screenfit.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// The screen the user works on: where the pointer is.
QRect availableArea() {
    QScreen* screen = QApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QApplication::primaryScreen();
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

QMargins frameOf(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle && window->isVisible() ? handle->frameMargins() : QMargins();
}

// The frame that the window will get: a window manager tells it only after
// the window is on screen, and some only a while later; until then it is
// taken to be that of another window on screen (the main window), whose
// title bar the new one will have too.
QMargins expectedFrame(const QWidget* window) {
    if (const QMargins own = frameOf(window); !own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible())
            if (const QMargins frame = frameOf(other); !frame.isNull())
                return frame;
    return {};
}

void fit(QWidget* window, const QRect& area) {
    const QMargins frame = frameOf(window);
    const QRect outer = window->geometry().marginsAdded(frame);
    const QRect target = fitted(outer, area);
    if (target == outer)
        return;
    window->resize(target.marginsRemoved(frame).size());
    window->move(target.topLeft()); // a window's position is that of its frame
}

// Fits the window once more when its frame becomes known after it was shown.
class LateFrameFit final : public QObject {
public:
    LateFrameFit(QWidget* window, const QRect& area) : QObject(window), area_(area) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            !frameOf(window).isNull()) {
            fit(window, area_);
            deleteLater(); // once: then the user places the window
        }
        return false;
    }

private:
    QRect area_;
};

} // namespace

void showOnScreen(QWidget* window) {
    const QRect area = availableArea();
    if (area.isEmpty()) {
        window->show();
        return;
    }
    // The whole window, title bar included, fits the area: the client part
    // is made smaller by the frame expected around it.
    const QMargins frame = expectedFrame(window);
    const QSize room = area.marginsRemoved(frame).size();
    window->resize(window->size().boundedTo(room));
    window->show();
    if (frameOf(window).isNull())
        new LateFrameFit(window, area);
    else
        fit(window, area);
}
