/*
 * Stores small choices as keys in one INI file, opening it anew for each read and syncing it after
 * each write. Values are judged when read, so a stale skin, folder or place falls back instead of
 * failing. showWhereItWas joins the parts: it looks up the rectangle under the window's class
 * name, shows the window, moves it off a twin, and leaves a PlaceKeeper on it that writes later
 * changes under the same key.
 */
#include "remembered.h"

#include "apppaths.h"
#include "screenfit.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>

namespace remembered {

namespace {

QSettings settings() {
    return QSettings(settingsPath(), QSettings::IniFormat);
}

void write(const QString& key, const QVariant& value) {
    QSettings stored = settings();
    stored.setValue(key, value);
    stored.sync(); // a failure leaves the choice for this run only
}

// Windows of one class share one key, so the place written last wins.
QString placeKey(const QWidget* window) {
    return QStringLiteral("windows/%1").arg(QLatin1String(window->metaObject()->className()));
}

// Whether the frame `place` lies wholly on one of the screens.
bool fitsAScreen(const QRect& place) {
    // A place spanning two screens fits neither, as one screen must contain all of it.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(place))
            return true;
    return false;
}

// Keeps a window's place as the user moves and sizes it: a moment after the
// last change, and when it is hidden.
class PlaceKeeper final : public QObject {
public:
    explicit PlaceKeeper(QWidget* window) : QObject(window), window_(window) {
        timer_.setSingleShot(true);
        // Each move or resize restarts the timer, so a long drag writes the file once, 250 ms
        // after its last event.
        timer_.setInterval(250);
        connect(&timer_, &QTimer::timeout, this, &PlaceKeeper::keep);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            timer_.start();
        else if (event->type() == QEvent::Hide && timer_.isActive()) {
            timer_.stop();
            keep();
        }
        return false;
    }

private:
    void keep() {
        if (!window_->isVisible() || window_->isMinimized())
            return;
        // A maximized window stores the size it would return to; that it was maximized is not
        // stored.
        write(placeKey(window_), window_->isMaximized() ? window_->normalGeometry()
                                                          : window_->geometry());
    }

    QWidget* window_;
    QTimer timer_;
};

} // namespace

QString settingsPath() {
    return QFileInfo(appPaths().json_path).dir().filePath(QStringLiteral("quorvel.ini"));
}

QString skin() {
    const QString chosen = settings().value(QStringLiteral("look/skin")).toString();
    // Any other stored text, such as "action7", reads as if no skin had been chosen.
    const bool known = chosen == QLatin1String("action1") || chosen == QLatin1String("action2") ||
                       chosen == QLatin1String("action3");
    return known ? chosen : QString();
}

void setSkin(const QString& action) {
    write(QStringLiteral("look/skin"), action);
}

QString lastFolder() {
    const QString folder = settings().value(QStringLiteral("folders/last")).toString();
    // The stored key stays when the folder is missing, so the folder is offered again once it is
    // back.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void setLastFolder(const QString& folder) {
    write(QStringLiteral("folders/last"), folder);
}

namespace {

// Another window of the same kind shown exactly there already: the new one
// steps down and right, as far as the screen allows, and else to its top.
void keepApart(QWidget* window) {
    constexpr int kStep = 32;
    const auto takenByAnother = [window](const QPoint& at) {
        for (const QWidget* other : QApplication::topLevelWidgets())
            if (other != window && other->isVisible() &&
                other->metaObject() == window->metaObject() && other->pos() == at)
                return true;
        return false;
    };
    QPoint at = window->pos();
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // From (100, 100) the first step is (132, 132). If the third try leaves a screen starting at
    // (0, 0), it lands on (64, 48). After 64 tries the last position is taken, even if occupied.
    for (int tries = 0; tries < 64 && takenByAnother(at); ++tries) {
        at += QPoint(kStep, kStep);
        if (area.isValid() && !area.contains(QRect(at, window->frameGeometry().size())))
            at = area.topLeft() + QPoint(kStep * (tries % 8), kStep / 2 * (tries % 8 + 1));
    }
    if (at != window->pos())
        window->move(at);
}

} // namespace

void showWhereItWas(QWidget* window) {
    const QRect place = settings().value(placeKey(window)).toRect();
    // A key never written gives an invalid rectangle, which leads to showOnScreen.
    if (place.isValid() && !place.isEmpty() && fitsAScreen(place)) {
        window->setGeometry(place);
        window->show();
    } else {
        showOnScreen(window);
    }
    keepApart(window);
    static const char* const kept = "quorvelPlaceKept";
    // The property marks the window, so showing it again adds no second keeper.
    if (!window->property(kept).toBool()) {
        window->setProperty(kept, true);
        new PlaceKeeper(window);
    }
}

} // namespace remembered
