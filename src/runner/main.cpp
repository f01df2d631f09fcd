#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("vyr"));
    window.resize(1180, 700);
    window.move(10, 10);
    window.show();
    return QApplication::exec();
}
