#pragma once

#include "db/firebird/Connection.h"
#include "base/DatabaseError.h"
#include "db/firebird/StatementCache.h"

#include <QString>
#include <QStringList>
#include <vector>

class ClientLibrary;
class TIBTransaction;

// What a connection and a transaction must do to the queries and datasets
// that use them before they go.
class DataSetLink {
public:
    virtual ~DataSetLink() = default;
    virtual void closeForDisconnect() noexcept = 0;
    // The connection is being destroyed: drop every reference to it.
    virtual void forgetDatabase() noexcept = 0;
    // The transaction is being destroyed: drop every reference to it.
    virtual void forgetTransaction() noexcept = 0;
};

// What a query or dataset raises once its connection was destroyed.
DatabaseError connectionGone();
// What a query or dataset raises once its transaction was destroyed.
DatabaseError transactionGone();

// One connection to a database. DatabaseName is "host:path",
// "host/port:path" or a plain file path (the embedded engine); Params are
// "name=value" lines: user_name, password, lc_ctype, sql_role_name.
class TIBDatabase {
public:
    explicit TIBDatabase(ClientLibrary* library = nullptr);
    // Whichever of a connection, its transaction and its datasets is
    // destroyed first unlinks itself from the others.
    ~TIBDatabase();
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    QStringList Params;
    // Never asks for credentials; kept for the components' vocabulary.
    bool LoginPrompt = false;

    const QString& DatabaseName() const { return m_databaseName; }
    // Only while disconnected; setting the same name again does nothing.
    void setDatabaseName(const QString& name);

    TIBTransaction* DefaultTransaction() const { return m_defaultTransaction; }
    void setDefaultTransaction(TIBTransaction* transaction);

    // How long a server may leave the program waiting: to accept the
    // network connection, and then for each answer. A call that waits
    // longer is aborted with the connection (WaitPolicy.h).
    const WaitPolicy& waitPolicy() const { return m_connection.waitPolicy(); }
    void setWaitPolicy(const WaitPolicy& policy) { m_connection.setWaitPolicy(policy); }

    // Connects; does nothing when connected already. Throws DatabaseError.
    void Open();
    // Overwrites the password line of Params and removes it: for a caller
    // that sets the password afresh for each connect and keeps it no longer.
    void wipePassword();
    // Closes the datasets, commits the default transaction and disconnects.
    // Never throws: on a dead connection it lets go of everything, so the
    // next Open starts afresh.
    void Close() noexcept;
    bool Connected() const { return m_connection.attached(); }

    // The database's own SQL dialect (1 or 3), read when connecting.
    unsigned sqlDialect() const { return m_connection.sqlDialect(); }
    // Throws DatabaseError when the client library is missing.
    Firebird::IMaster* master() const { return m_connection.master(); }
    // The attachment underneath, for the statements run on it: the
    // components' own, and the deployment check's, which reads what the
    // server describes.
    Connection& connection() { return m_connection; }

    // What the server said of each statement run on this database, kept
    // from one connection to the next (see StatementCache.h).
    const StatementCache& statements() const { return m_statements; }

private:
    // The queries and datasets on this database: each is told when the
    // connection closes or goes first, and each keeps and consults what
    // the server said of its statements.
    friend class TIBDataSet;
    friend class TIBQuery;
    void registerDataSet(DataSetLink* link);
    void unregisterDataSet(DataSetLink* link);
    StatementCache& statementCache() { return m_statements; }

    QByteArray parameterBlock(Firebird::IMaster* master, QString& user) const;

    QString m_databaseName;
    TIBTransaction* m_defaultTransaction = nullptr;
    Connection m_connection;
    StatementCache m_statements;
    std::vector<DataSetLink*> m_dataSets;
};
