#pragma once

#include "db/components/TField.h"
#include "db/components/TIBDataSet.h"
#include "db/components/TIBDatabase.h"
#include "db/components/TIBTransaction.h"
#include "tests/support/TestDatabase.h"

// A connection with its transaction, set up as the window sets up its own.
struct TestConnection {
    TIBDatabase database;
    TIBTransaction transaction;

    explicit TestConnection(const TestDatabase& db, bool open = true)
    {
        database.setDatabaseName(db.location());
        database.Params = db.params();
        database.setDefaultTransaction(&transaction);
        transaction.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version")};
        if (open)
            database.Open();
    }
};

// Inserts a GONDOLAS row for code through a dataset, as the addition does,
// and leaves the transaction as it is: uncommitted.
inline void insertShelfRow(TIBDatabase& database, TIBTransaction& transaction, int code)
{
    TIBDataSet dataSet(&database, &transaction);
    TIntegerField field(&dataSet, QStringLiteral("GON_PRDCODIGO"));
    dataSet.SelectSQL.Add(QStringLiteral("SELECT * FROM GONDOLAS WHERE GON_PRDCODIGO = 0"));
    dataSet.InsertSQL.Add(QStringLiteral("insert into GONDOLAS (GON_PRDCODIGO) values (:GON_PRDCODIGO)"));
    dataSet.Open();
    dataSet.Insert();
    field.setAsInteger(code);
    dataSet.Post();
    dataSet.ApplyUpdates();
}
