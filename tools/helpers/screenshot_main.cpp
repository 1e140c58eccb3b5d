// gondola-screenshot FILE.png: the entry window as it looks mid-shift on the
// demo catalogue, two products added and a third looked up, as a picture.
#include "shelf/ShelfAddition.h"
#include "tools/helpers/DemoCatalog.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "uso: gondola-screenshot ARQUIVO.png\n");
        return 2;
    }
    const DemoCatalog catalog = makeDemoCatalog(3000);
    TForm1 form;
    // What the lookup and the addition would have written for these three.
    const auto shown = [&](int index) {
        const DemoProduct& product = catalog.products.at(size_t(index));
        for (const DemoBarcode& barcode : catalog.barcodes)
            if (barcode.code == product.code) {
                form.setBarcodeText(barcode.barcode);
                break;
            }
        form.setCodeText(QString::number(product.code));
        form.setDescriptionText(product.description);
        form.setPriceValue(product.price.toDouble());
    };
    for (int index : {0, 4}) {
        shown(index);
        logAddition(form);
    }
    shown(23);
    form.show();
    form.focusBarcode();
    int status = 1;
    QTimer::singleShot(500, [&] {
        const QPixmap picture = form.screen()->grabWindow(form.winId());
        status = picture.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
        application.quit();
    });
    application.exec();
    return status;
}
