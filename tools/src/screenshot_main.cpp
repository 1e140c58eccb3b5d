// gondola-screenshot FILE.png: the entry window as it looks mid-shift, one
// product looked up and two already added, saved as a picture.
#include "TsEdit.h"
#include "Unit1.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // One argument exactly: anything else prints the usage and returns 2, apart from the 1 of a
    // failed picture.
    if (argc != 2) {
        fprintf(stderr, "uso: gondola-screenshot ARQUIVO.png\n");
        return 2;
    }
    TForm1 form;
    form.appendLog(QStringLiteral("Item adicionado: 7891000010012 - Pão Francês kg"));
    form.appendLog(QStringLiteral("       Código Interno: 1001 - Preço:4"));
    form.appendLog(QStringLiteral("Item adicionado: 78910057 - Café Torrado Tradicional Três Corações 500g"));
    form.appendLog(QStringLiteral("       Código Interno: 1005 - Preço:21,5"));
    // These setters only change text; a lookup runs when the focus leaves the barcode field, so
    // none starts here.
    form.setBarcodeText(QStringLiteral("7891000010241"));
    form.setCodeText(QStringLiteral("1024"));
    form.setDescriptionText(QStringLiteral("Feijão Integral Boa Safra 1kg"));
    form.setPriceValue(8.49);
    form.show();
    form.focusBarcode();
    // Stays 1 if the loop ends before the timer fires, so a missing picture counts as failure.
    int status = 1;
    // The delay lets the window be shown and painted before its screen area is grabbed.
    QTimer::singleShot(500, [&] {
        const QPixmap picture = form.screen()->grabWindow(form.winId());
        status = picture.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
        application.quit();
    });
    application.exec();
    return status;
}
