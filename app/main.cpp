// Gôndola: scan a barcode, see the product, put it on the shelf-label list.
#include "db/settings/ProgramPresence.h"
#include "ui/CloseOnSignal.h"
#include "ui/Unit1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before QApplication, which may start threads of its own.
    holdTerminationSignals();
    // For as long as the window may be open.
    const ProgramPresence presence;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gondola"));

    TForm1 form;
    Form1 = &form;
    form.placeOnScreen();
    closeOnTerminationSignals(form);
    form.show();
    const int exitCode = application.exec();
    Form1 = nullptr;
    return exitCode;
}
