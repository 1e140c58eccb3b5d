#pragma once

#include "db/firebird/FbRef.h"
#include "db/firebird/FirebirdApi.h"
#include "db/firebird/TransactionSource.h"

#include <QStringList>
#include <vector>

class DataSetLink;
class TIBDatabase;

// How a transaction ends when its connection closes under it.
enum class TTransactionAction { TACommit, TARollback };

// A transaction on one connection. It starts by itself when a query or a
// dataset on it opens; Params are the usual words ("read_committed",
// "rec_version", "nowait", ...) and "lock_timeout=SECONDS".
class TIBTransaction : public TransactionSource {
public:
    TIBTransaction() = default;
    ~TIBTransaction();
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    QStringList Params;
    // The end when the connection closes: commit, unless told otherwise.
    TTransactionAction DefaultAction = TTransactionAction::TACommit;

    TIBDatabase* DefaultDatabase() const { return m_database; }
    void setDefaultDatabase(TIBDatabase* database) { m_database = database; }

    bool InTransaction() const { return m_transaction || m_retained; }
    // Starts it unless it runs already. Throws DatabaseError.
    void StartTransaction();
    // Commits what was done and keeps the transaction going: the server's
    // transaction ends, and a new one starts when more work needs it, so a
    // retained commit followed by nothing costs no second commit. Under
    // read-committed isolation both see the same rows; a cursor left open
    // does not survive it.
    void CommitRetaining();
    void Commit();
    void Rollback();

    // How long the server may wait for a row another transaction holds;
    // 0 when it waits for ever (no lock_timeout in Params).
    int lockTimeoutSeconds() const override;

    // The running transaction, started if need be. Throws DatabaseError.
    Firebird::ITransaction* handle() override;
    // Ends the transaction whatever state the connection is in: commit (or,
    // with DefaultAction TARollback, never commit); if that fails, roll
    // back; if that fails too, let go of it. Never throws.
    void endQuietly() noexcept;

private:
    // The queries and datasets that run on this transaction; each is told
    // when the transaction goes first.
    friend class TIBDataSet;
    friend class TIBQuery;
    void registerDataSet(DataSetLink* link);
    void unregisterDataSet(DataSetLink* link);

    QByteArray parameterBlock(Firebird::IMaster* master) const;

    std::vector<DataSetLink*> m_dataSets;

    TIBDatabase* m_database = nullptr;
    FbRef<Firebird::ITransaction> m_transaction;
    // Committed by CommitRetaining, with no server transaction since.
    bool m_retained = false;
};
