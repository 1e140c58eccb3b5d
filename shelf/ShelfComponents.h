#pragma once

class TDateTimeField;
class TFloatField;
class TIBDataSet;
class TIBDatabase;
class TIBQuery;
class TIBStringField;
class TIBTransaction;
class TIntegerField;

// The window's database components, as the lookup and the addition use
// them. The window owns them; this only names them.
struct ShelfComponents {
    TIBDatabase& IBDatabase1;
    TIBTransaction& IBTransaction1;
    TIBDataSet& IBDataSet1;
    TIBQuery& IBQuery1;
    TIntegerField& IBDataSet1GON_PRDCODIGO;
    TFloatField& IBDataSet1GON_PRECO;
    TIBStringField& IBDataSet1GON_TIPO;
    TIBStringField& IBDataSet1DIG_USUARIO;
    TDateTimeField& IBDataSet1DIG_DATAHORA;
    TIBStringField& IBDataSet1DIG_ESTACAO;
};

// How long an addition waits for a row that another transaction holds.
inline constexpr int kLockTimeoutSeconds = 15;

// Sets the components up for the shelf-label work: the transaction's
// isolation, the shelf-label dataset's statements and its key field.
// Nothing connects here.
void configureShelfComponents(ShelfComponents& c);
