/*
 * Puts the product shown in the window on the GONDOLAS list. An empty code or a price not above
 * zero is refused before any connection is made; the rest runs inside runGuarded, which connects,
 * looks for the code and inserts it only when absent. The log lines and the reset come after the
 * commit, so a failed insert leaves the product in the fields for another try.
 */
#include "shelf/ShelfAddition.h"

#include "db/components/TField.h"
#include "db/components/TIBDataSet.h"
#include "db/components/TIBDatabase.h"
#include "db/components/TIBQuery.h"
#include "db/components/TIBTransaction.h"
#include "shelf/ConnectFresh.h"
#include "shelf/EntryWindow.h"
#include "shelf/OperationGuard.h"
#include "shelf/ShelfComponents.h"

#include <QDateTime>

namespace {

bool alreadyListed(ShelfComponents& c, const QString& code)
{
    TIBQuery& q = c.IBQuery1;
    q.Close();
    q.SQL.Clear();
    q.SQL.Add(QStringLiteral("SELECT COUNT(*) FROM GONDOLAS WHERE GON_PRDCODIGO = :codigo"));
    q.ParamByName(QStringLiteral("codigo")).setAsString(code);
    q.Open();
    // COUNT(*) gives one row even when nothing matches, so there is no empty result to check for.
    return q.Fields(0).AsInteger() > 0;
}

void insertRow(ShelfComponents& c, const QString& code, double price)
{
    writeShelfRow(c, code, price);
    // writeShelfRow leaves the transaction open; without this commit the row would not yet be
    // permanent.
    c.IBTransaction1.CommitRetaining();
    c.IBDataSet1.Close();
}

} // namespace

void writeShelfRow(ShelfComponents& c, const QString& code, double price)
{
    TIBDataSet& d = c.IBDataSet1;
    d.Close();
    // Insert needs an open dataset. SelectSQL asks only for code 0, so opening it does not fetch
    // the list.
    d.Open();
    d.Insert();
    c.IBDataSet1GON_PRDCODIGO.setAsString(code);
    c.IBDataSet1GON_PRECO.setAsFloat(price);
    c.IBDataSet1GON_TIPO.setAsString(QString::fromLatin1(kShelfRowType));
    c.IBDataSet1DIG_USUARIO.setAsString(QString::fromLatin1(kShelfRowUser));
    c.IBDataSet1DIG_DATAHORA.setAsDateTime(QDateTime::currentDateTime());
    c.IBDataSet1DIG_ESTACAO.setAsString(QString::fromLatin1(kShelfRowStation));
    d.Post();
    // With CachedUpdates on, Post only puts the row in the local cache; this call sends it through
    // InsertSQL.
    d.ApplyUpdates();
}

void logAddition(EntryWindow& window)
{
    window.appendLog(QStringLiteral("Item adicionado: ") + window.barcodeText() + QStringLiteral(" - ")
                     + window.descriptionText());
    window.appendLog(QStringLiteral("       Código Interno: ") + window.codeText() + QStringLiteral(" - Preço:")
                     + window.priceText());
}

void addToShelfList(EntryWindow& window, ShelfComponents& c)
{
    if (window.codeText().isEmpty()) {
        window.showMessage(QStringLiteral("Produto não informado."));
        window.focusBarcode();
        return;
    }
    // The price is read back from the shown text: 0.004 shows as "0" and is refused, while 2.675
    // is stored as 2.68.
    if (window.priceValue() <= 0) {
        window.showMessage(QStringLiteral("Preço do item está zerado."));
        window.focusBarcode();
        return;
    }
    runGuarded(QStringLiteral("adição à lista de gôndolas"), window, c, [&] {
        connectFresh(c);
        const QString code = window.codeText();
        const bool listed = alreadyListed(c, code);
        if (!listed)
            insertRow(c, code, window.priceValue());
        // Disconnected before any box: an operator who leaves it open must
        // not hold a transaction on the store's server. The row is
        // committed already.
        c.IBDatabase1.Close();
        if (listed)
            window.showMessage(QStringLiteral("Produto já está na lista para emitir etiqueta."));
        else
            logAddition(window);
        // Comes last, because logAddition reads the code, description and price that this clears.
        window.resetEntry();
    });
}
