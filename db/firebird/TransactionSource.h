#pragma once

#include "db/firebird/FirebirdApi.h"

// The transaction a statement runs in, started when the statement first
// needs it.
class TransactionSource {
public:
    // The running transaction, started if need be. Throws DatabaseError.
    virtual Firebird::ITransaction* handle() = 0;
    // How long the server may wait for a row another transaction holds;
    // 0 when it waits for ever.
    virtual int lockTimeoutSeconds() const = 0;

protected:
    ~TransactionSource() = default;
};
