// A native Wayland window for the guard's tests on KWin (run it with
// QT_QPA_PLATFORM=wayland): shown, and left open until the program is ended.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("In front"));
    window.resize(320, 200);
    window.show();
    return QApplication::exec();
}
