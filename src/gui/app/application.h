#pragma once

#include <QApplication>

// The application object; its slot switches the skin of every window.
class Application : public QApplication {
    Q_OBJECT

public:
    // Turns on scaling with the system's scale factor, fractional ones passed
    // through (125%, 150%), so that every window, text and icon grows together
    // and the style sheet's pixels are logical ones. Must run before the
    // application object is made.
    static void scaleWithSystem();

    Application(int& argc, char** argv);

    // Applies the skin of the action named `action` ("action1" the default
    // style sheet from Qss/qss.css, "action2" dark, "action3" dark gray);
    // false, with the look as it was, when the default sheet cannot be read.
    bool applySkin(const QString& action);

    // The skin chosen at an earlier start, over the default sheet applied
    // already.
    void applyRememberedSkin();

public slots:
    // Applies the skin of the action that sent the signal, and remembers it
    // for the next start.
    void _slot_setStyle();
};
