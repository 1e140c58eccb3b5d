#pragma once

#include "TIBDatabase.h"
#include "TIBTransaction.h"
#include "TestDatabase.h"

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
