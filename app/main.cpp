// Gôndola: scan a barcode, see the product, put it on the shelf-label list.
#include "Unit1.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gondola"));

    TForm1 form;
    Form1 = &form;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
    form.show();
    const int exitCode = application.exec();
    Form1 = nullptr;
    return exitCode;
}
