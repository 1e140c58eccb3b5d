#pragma once

#include "db/firebird/FbRef.h"
#include "db/firebird/FirebirdApi.h"
#include "db/net/ServerAddress.h"
#include "db/firebird/ServerWait.h"
#include "db/firebird/StatementCache.h"
#include "db/net/WaitPolicy.h"

#include <QByteArray>
#include <QString>

class ClientLibrary;

// One attachment to a database, and how long its server may keep us
// waiting (WaitPolicy.h). Every call on it goes through a ServerWait on its
// callTerms, which aborts the call when the server leaves it unanswered
// too long.
class Connection {
public:
    // library null: the system's client (ClientLibrary::system()).
    explicit Connection(ClientLibrary* library = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Throws DatabaseError when the client library is missing.
    Firebird::IMaster* master() const;

    // Attaches to location with the given parameter block (which holds the
    // credentials; the caller wipes it) as user, on the terms of the wait
    // policy: a remote server is first looked up and its port tried within
    // the answer time (reachServer), and the client is handed the address
    // that answered. Then reads the database's dialect and the server's
    // version. Throws DatabaseError.
    void attach(const QString& location, const QByteArray& parameterBlock, const QString& user);

    // Detaches; on a dead connection lets go of it. Never throws.
    void detach() noexcept;
    bool attached() const { return bool(m_attachment); }
    Firebird::IAttachment* attachment() const { return m_attachment.get(); }

    // The database's own SQL dialect (1 or 3).
    unsigned sqlDialect() const { return m_dialect; }
    // The location, user and server of the last attach.
    const StatementOrigin& origin() const { return m_origin; }
    const QString& location() const { return m_origin.location; }

    // How long a server may leave the program waiting: to accept the
    // network connection, and then for each answer.
    const WaitPolicy& waitPolicy() const { return m_policy; }
    void setWaitPolicy(const WaitPolicy& policy) { m_policy = policy; }
    // Whether calls are watched: a server on the network, not a file the
    // embedded engine opens.
    bool watched() const { return m_watched; }
    // Whether a call was aborted for waiting too long: every later failure
    // on this attachment is that one. Cleared by the next attach.
    bool abandoned() const { return m_abandoned; }
    // The terms of a wait for one call on this attachment (the policy's
    // callSeconds, lockSeconds the transaction's lock time-out), ended by
    // cancelling the attachment's operation. Not watched without an
    // attachment or for the embedded engine.
    WaitTerms callTerms(int lockSeconds = 0);

private:
    Firebird::IAttachment* boundedAttach(Firebird::IMaster* master, const QByteArray& name,
                                         const QByteArray& parameterBlock);
    void readServerInfo(Firebird::IMaster* master);

    ClientLibrary* m_library;
    FbRef<Firebird::IAttachment> m_attachment;
    StatementOrigin m_origin;
    ServerAddress m_server;
    unsigned m_dialect = 3;
    WaitPolicy m_policy;
    bool m_watched = false;
    bool m_abandoned = false;
};
