#pragma once

#include "FbHandle.h"
#include "StatementDescription.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

class ClientLibrary;
class TIBTransaction;

// What a connection must do to its queries and datasets before it goes.
class DataSetLink {
public:
    virtual ~DataSetLink() = default;
    virtual void closeForDisconnect() noexcept = 0;
    // The connection is being destroyed: drop every reference to it.
    virtual void forgetDatabase() noexcept = 0;
};

// What a query or dataset raises once its connection was destroyed.
DatabaseError connectionGone();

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

    // How long a server may take to accept the network connection.
    int connectTimeoutSeconds() const { return m_connectTimeoutSeconds; }
    void setConnectTimeoutSeconds(int seconds) { m_connectTimeoutSeconds = seconds; }

    // Connects; does nothing when connected already. Throws DatabaseError.
    void Open();
    // Closes the datasets, commits the default transaction and disconnects.
    // Never throws: on a dead connection it lets go of everything, so the
    // next Open starts afresh.
    void Close() noexcept;
    bool Connected() const { return bool(m_attachment); }

    // The database's own SQL dialect (1 or 3), read when connecting.
    unsigned sqlDialect() const { return m_dialect; }
    Firebird::IAttachment* attachment() const { return m_attachment.get(); }
    // Throws DatabaseError when the client library is missing.
    Firebird::IMaster* master() const;

    // What the server said of each statement run on this database, kept
    // from one connection to the next; forgotten when the location changes.
    const StatementDescription* knownStatement(const QString& sql) const;
    void rememberStatement(const QString& sql, const StatementDescription& description);
    void forgetStatement(const QString& sql);

    void registerDataSet(DataSetLink* link);
    void unregisterDataSet(DataSetLink* link);

private:
    QByteArray parameterBlock(Firebird::IMaster* master) const;
    unsigned readDialect(Firebird::IMaster* master);

    ClientLibrary* m_library;
    QString m_databaseName;
    TIBTransaction* m_defaultTransaction = nullptr;
    int m_connectTimeoutSeconds = 15;
    FbRef<Firebird::IAttachment> m_attachment;
    unsigned m_dialect = 3;
    std::vector<DataSetLink*> m_dataSets;
    std::map<QString, StatementDescription> m_statements;
};
