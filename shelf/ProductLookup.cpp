#include "shelf/ProductLookup.h"

#include "db/components/TIBDatabase.h"
#include "db/components/TIBQuery.h"
#include "shelf/ConnectFresh.h"
#include "shelf/EntryWindow.h"
#include "shelf/OperationGuard.h"
#include "shelf/ShelfComponents.h"

namespace {

void clearProduct(EntryWindow& window)
{
    window.setCodeText(QString());
    window.setDescriptionText(QString());
    window.setPriceValue(0);
}

} // namespace

QStringList lookupStatement()
{
    return {QStringLiteral("select a.prd_codigo, b.prd_descricao, b.prd_venda"),
            QStringLiteral("from barras a left outer join produtos b on (a.prd_codigo = b.prd_codigo)"),
            QStringLiteral("where a.brr_barra = :barra")};
}

void lookupProduct(EntryWindow& window, ShelfComponents& c)
{
    clearProduct(window);
    runGuarded(QStringLiteral("consulta do produto"), window, c, [&] {
        connectFresh(c);
        TIBQuery& q = c.IBQuery1;
        q.Close();
        q.SQL.Clear();
        for (const QString& line : lookupStatement())
            q.SQL.Add(line);
        // Exactly as typed or scanned: a trimmed barcode could match another product.
        q.ParamByName(QStringLiteral("barra")).setAsString(window.barcodeText());
        // A barcode longer than the barcode column equals none of its
        // values; the server would refuse the comparison as a truncation.
        if (q.ParamFits(QStringLiteral("barra"))) {
            q.Open();
            q.FetchAll();
        }
        const bool found = q.Active() && q.RecordCount() > 0;
        if (found) {
            window.setCodeText(q.FieldByName(QStringLiteral("PRD_CODIGO")).AsString());
            window.setDescriptionText(q.FieldByName(QStringLiteral("PRD_DESCRICAO")).AsString());
            window.setPriceValue(q.FieldByName(QStringLiteral("PRD_VENDA")).AsFloat());
        }
        q.Close();
        // Disconnected before any box: an operator who leaves it open must
        // not hold a transaction on the store's server.
        c.IBDatabase1.Close();
        if (!found) {
            window.showMessage(QStringLiteral("Produto não encontrado"));
            clearProduct(window);
            window.focusBarcode();
        }
    });
}
