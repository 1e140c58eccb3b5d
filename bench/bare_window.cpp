// The yardstick for start-up: a bare Qt window of the entry window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(683, 303);
    window.show();
    return application.exec();
}
