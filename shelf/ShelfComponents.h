#pragma once

#include "db/components/TField.h"
#include "db/components/TIBDataSet.h"
#include "db/components/TIBDatabase.h"
#include "db/components/TIBQuery.h"
#include "db/components/TIBTransaction.h"
#include "db/net/WaitPolicy.h"

// The window's database components, owned here and set up for the
// shelf-label work: the transaction's isolation, the shelf-label dataset's
// statements and its key field. Nothing connects here. The entry window is
// one (TForm1 derives from it); whatever runs the lookup and the addition
// without a screen makes one of its own.
//
// They are declared in the window's order: the connection and its
// transaction before the datasets that use them, the dataset before its
// fields. Whichever goes first unlinks itself from the others, so the
// reverse order of destruction is safe, as is any other.
struct ShelfComponents {
    ShelfComponents();
    ShelfComponents(const ShelfComponents&) = delete;
    ShelfComponents& operator=(const ShelfComponents&) = delete;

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
    // Where the last connect read its location (a file, or Group Policy's
    // key), for the log of a failure; empty when nothing set it.
    QString locationFrom;
};
