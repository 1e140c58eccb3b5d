#pragma once

#include "DatabaseError.h"
#include "EntryWindow.h"

#include <exception>

// The one guard around an operation's database work: any failure is shown
// as "Erro :" and its message, and the focus goes back to the barcode field.
// Nothing may escape into the event loop that called the operation.
template <class Work>
void runGuarded(EntryWindow& window, Work&& work)
{
    QString message;
    try {
        work();
        return;
    } catch (const DatabaseError& error) {
        message = error.message();
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message = QStringLiteral("falha desconhecida");
    }
    window.showMessage(QStringLiteral("Erro :") + message);
    window.focusBarcode();
}
