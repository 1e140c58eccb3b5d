#pragma once

#include "base/DatabaseError.h"
#include "shelf/ClerkMessage.h"
#include "shelf/EntryWindow.h"
#include "shelf/FailureLog.h"
#include "shelf/ShelfComponents.h"

#include <exception>

// The one guard around an operation's database work: any failure is shown
// as "Erro :" and its message (clerkMessage), written to the system's log
// with the operation's name and the location its connect read (logFailure),
// and the focus goes back to the barcode field.
// The connection is closed before the box, as the next operation would
// close it first: an operator who leaves the box open for hours must not
// hold a transaction on the store's server. Nothing may escape into the
// event loop that called the operation.
template <class Work>
void runGuarded(const QString& operation, EntryWindow& window, ShelfComponents& c, Work&& work)
{
    QString message;
    try {
        work();
        return;
    } catch (const DatabaseError& error) {
        message = clerkMessage(error);
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message = QStringLiteral("falha desconhecida");
    }
    c.IBDatabase1.Close();
    logFailure(operation, c.IBDatabase1.DatabaseName(), c.locationFrom, message);
    window.showFailure(QStringLiteral("Erro :") + message);
    window.focusBarcode();
}
