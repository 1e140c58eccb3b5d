#include "shelf/ShelfComponents.h"

ShelfComponents::ShelfComponents()
{
    IBDatabase1.LoginPrompt = false;
    IBDatabase1.setDefaultTransaction(&IBTransaction1);

    // Read-committed, reading the latest committed version of a row. A row
    // that another station holds uncommitted is waited for, but not for
    // ever: the window would stay frozen until that station commits.
    IBTransaction1.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                               QStringLiteral("lock_timeout=%1").arg(kLockSeconds)};

    IBQuery1.CachedUpdates = true;
    IBQuery1.BufferChunks = 1000;
    IBQuery1.ParamCheck = true;
    IBQuery1.UniDirectional = false;

    TIBDataSet& d = IBDataSet1;
    d.CachedUpdates = true;
    d.BufferChunks = 1000;
    d.ParamCheck = true;
    d.UniDirectional = false;
    d.SelectSQL.Clear();
    d.SelectSQL.Add(QStringLiteral("SELECT * FROM GONDOLAS WHERE GON_PRDCODIGO = 0"));
    d.InsertSQL.Clear();
    d.InsertSQL.Add(QStringLiteral("insert into GONDOLAS"));
    d.InsertSQL.Add(QStringLiteral("  (GON_PRDCODIGO, GON_PRECO, GON_TIPO, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO)"));
    d.InsertSQL.Add(QStringLiteral("values"));
    d.InsertSQL.Add(QStringLiteral("  (:GON_PRDCODIGO, :GON_PRECO, :GON_TIPO, :DIG_USUARIO, :DIG_DATAHORA, "));
    d.InsertSQL.Add(QStringLiteral("   :DIG_ESTACAO)"));
    // The dataset carries these for completeness; this program only inserts.
    d.ModifySQL.Clear();
    d.ModifySQL.Add(QStringLiteral("update GONDOLAS set GON_PRDCODIGO = :GON_PRDCODIGO, GON_PRECO = :GON_PRECO, "
                                   "GON_TIPO = :GON_TIPO, DIG_USUARIO = :DIG_USUARIO, DIG_DATAHORA = :DIG_DATAHORA, "
                                   "DIG_ESTACAO = :DIG_ESTACAO"));
    d.ModifySQL.Add(QStringLiteral("where GON_PRDCODIGO = :OLD_GON_PRDCODIGO"));
    d.DeleteSQL.Clear();
    d.DeleteSQL.Add(QStringLiteral("delete from GONDOLAS where GON_PRDCODIGO = :OLD_GON_PRDCODIGO"));
    d.RefreshSQL.Clear();
    d.RefreshSQL.Add(QStringLiteral("select GON_PRDCODIGO, GON_PRECO, GON_TIPO, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO "
                                    "from GONDOLAS where GON_PRDCODIGO = :GON_PRDCODIGO"));

    IBDataSet1GON_PRDCODIGO.setRequired(true);
}
