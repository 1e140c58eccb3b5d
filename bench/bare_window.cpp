// The yardstick for start-up: a bare Qt window of the entry window's size
// that shows one line of text, so that it loads its fonts as any window
// with text must.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(683, 303);
    QLabel line(QStringLiteral("Código de Barras"), &window);
    line.move(40, 40);
    window.show();
    return application.exec();
}
