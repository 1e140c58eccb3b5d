/*
 * Starts and ends one Firebird transaction on the linked connection. handle starts it on demand,
 * so callers need not call StartTransaction first. Commit and Rollback do nothing without an
 * active transaction, while CommitRetaining throws. The destructor ends whatever is still open
 * through endQuietly.
 */
#include "TIBTransaction.h"

#include "TIBDatabase.h"

#include <map>

TIBTransaction::~TIBTransaction() { endQuietly(); }

QByteArray TIBTransaction::parameterBlock() const
{
    // The keys must stay lower case, because each parameter is lowered before the lookup.
    static const std::map<QString, unsigned char> tags = {
        {QStringLiteral("read_committed"), isc_tpb_read_committed},
        {QStringLiteral("rec_version"), isc_tpb_rec_version},
        {QStringLiteral("no_rec_version"), isc_tpb_no_rec_version},
        {QStringLiteral("concurrency"), isc_tpb_concurrency},
        {QStringLiteral("consistency"), isc_tpb_consistency},
        {QStringLiteral("wait"), isc_tpb_wait},
        {QStringLiteral("nowait"), isc_tpb_nowait},
        {QStringLiteral("read"), isc_tpb_read},
        {QStringLiteral("write"), isc_tpb_write},
    };
    // The block is the version byte and then one byte per parameter, in the order of Params:
    // "read_committed" and "nowait" give three bytes. A blank line is refused like any unknown
    // name.
    QByteArray tpb;
    tpb += char(isc_tpb_version3);
    for (const QString& param : Params) {
        const auto found = tags.find(param.trimmed().toLower());
        if (found == tags.end())
            throw DatabaseError(QStringLiteral("Parâmetro de transação desconhecido: %1").arg(param));
        tpb += char(found->second);
    }
    return tpb;
}

void TIBTransaction::StartTransaction()
{
    if (m_transaction)
        return;
    if (!m_database || !m_database->Connected())
        throw DatabaseError(QStringLiteral("A transação não tem uma conexão aberta."));
    const QByteArray tpb = parameterBlock();
    FbStatus status(m_database->master());
    Firebird::ITransaction* transaction = m_database->attachment()->startTransaction(
        status.get(), unsigned(tpb.size()), reinterpret_cast<const unsigned char*>(tpb.constData()));
    // Checked before the pointer is kept, so a failed start leaves no active transaction behind.
    status.check();
    m_transaction.reset(transaction);
}

Firebird::ITransaction* TIBTransaction::handle()
{
    StartTransaction();
    return m_transaction.get();
}

void TIBTransaction::CommitRetaining()
{
    if (!m_transaction)
        throw DatabaseError(QStringLiteral("Não há transação ativa para confirmar."));
    FbStatus status(m_database->master());
    m_transaction->commitRetaining(status.get());
    // Nothing is forgotten here: a retaining commit leaves the transaction open for more work.
    status.check();
}

void TIBTransaction::Commit()
{
    if (!m_transaction)
        return;
    FbStatus status(m_database->master());
    m_transaction->commit(status.get());
    status.check();
    // A successful commit already releases the Firebird interface, so the pointer is only
    // forgotten. A failed one throws above and keeps it, so Rollback can still be called.
    m_transaction.forget();
}

void TIBTransaction::Rollback()
{
    if (!m_transaction)
        return;
    FbStatus status(m_database->master());
    m_transaction->rollback(status.get());
    status.check();
    m_transaction.forget();
}

void TIBTransaction::endQuietly() noexcept
{
    if (!m_transaction)
        return;
    FbStatus status(m_database->master());
    // Commit comes first to keep the work done; rollback is tried only when the commit fails.
    m_transaction->commit(status.get());
    if (!status.failed()) {
        m_transaction.forget();
        return;
    }
    status.clear();
    m_transaction->rollback(status.get());
    if (!status.failed()) {
        m_transaction.forget();
        return;
    }
    // Both calls failed, as on a dead connection, so the handle is let go regardless.
    m_transaction.reset();
}
