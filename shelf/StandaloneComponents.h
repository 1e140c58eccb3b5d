/*
 * Keeps a connection, a transaction, a dataset with six fields and a query as plain members,
 * gathers them in one ShelfComponents and has configureShelfComponents set them up on
 * construction.
 */
#pragma once

#include "ShelfComponents.h"
#include "TField.h"
#include "TIBDataSet.h"
#include "TIBDatabase.h"
#include "TIBQuery.h"
#include "TIBTransaction.h"

// The window's database components without the window, set up as the
// window sets them up: for the load stations, the benchmark and the tests.
struct StandaloneComponents {
    // Members are built in the order declared and destroyed in reverse. The connection and
    // transaction therefore come first: the dataset and query take their addresses, the fields
    // take the dataset's, and view needs all of them.
    TIBDatabase IBDatabase1;
    TIBTransaction IBTransaction1;
    TIBDataSet IBDataSet1{&IBDatabase1, &IBTransaction1};
    TIBQuery IBQuery1{&IBDatabase1, &IBTransaction1};
    TIntegerField IBDataSet1GON_PRDCODIGO{&IBDataSet1, QStringLiteral("GON_PRDCODIGO")};
    TFloatField IBDataSet1GON_PRECO{&IBDataSet1, QStringLiteral("GON_PRECO")};
    TIBStringField IBDataSet1GON_TIPO{&IBDataSet1, QStringLiteral("GON_TIPO"), 1};
    TIBStringField IBDataSet1DIG_USUARIO{&IBDataSet1, QStringLiteral("DIG_USUARIO"), 15};
    TDateTimeField IBDataSet1DIG_DATAHORA{&IBDataSet1, QStringLiteral("DIG_DATAHORA")};
    TIBStringField IBDataSet1DIG_ESTACAO{&IBDataSet1, QStringLiteral("DIG_ESTACAO"), 20};
    ShelfComponents view{IBDatabase1,         IBTransaction1,        IBDataSet1,           IBQuery1,
                         IBDataSet1GON_PRDCODIGO, IBDataSet1GON_PRECO, IBDataSet1GON_TIPO, IBDataSet1DIG_USUARIO,
                         IBDataSet1DIG_DATAHORA, IBDataSet1DIG_ESTACAO};

    StandaloneComponents() { configureShelfComponents(view); }
};
