// The floor of the program's start: a minimal Qt Widgets window built with the
// same Qt and the same way, with a Chinese text to draw, shown and left open.
// scripts/wine-start-times.sh times its start beside quorvel.exe's.

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvel start floor"));
    window.setCentralWidget(new QPushButton(QStringLiteral("查询")));
    window.resize(455, 381);
    window.show();
    return app.exec();
}
