/*
 * Runs one server transaction at a time for the datasets and queries registered on it.
 * StartTransaction encodes Params into a parameter block and opens the transaction on the
 * database's attachment; handle() goes through it, so work on a dataset can start one implicitly.
 * A retaining commit ends the server's transaction but leaves m_retained set, so the object still
 * counts as in a transaction until the next start, commit or rollback. Commit and Rollback throw
 * on failure, while endQuietly, which the destructor uses, swallows errors.
 */
#include "db/components/TIBTransaction.h"

#include "db/components/TIBDatabase.h"
#include "db/firebird/FbDisposable.h"
#include "db/firebird/FbStatus.h"
#include "db/firebird/ServerWait.h"

#include <algorithm>
#include <map>

TIBTransaction::~TIBTransaction()
{
    // Walks a copy, so a link that unregisters itself while being told cannot invalidate the loop.
    for (DataSetLink* link : std::vector<DataSetLink*>(m_dataSets))
        link->forgetTransaction();
    // With the default action, destroying a running transaction commits its work.
    endQuietly();
    if (m_database && m_database->DefaultTransaction() == this)
        m_database->setDefaultTransaction(nullptr);
}

QByteArray TIBTransaction::parameterBlock(Firebird::IMaster* master) const
{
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
    FbStatus status(master);
    // The builder puts isc_tpb_version3 in front by itself.
    FbDisposable<Firebird::IXpbBuilder> tpb(
        master->getUtilInterface()->getXpbBuilder(status.get(), Firebird::IXpbBuilder::TPB, nullptr, 0));
    status.check();
    for (const QString& param : Params) {
        // Names match whatever their case or spacing: " Lock_Timeout = 10" gives the word
        // "lock_timeout" and, below, 10 seconds.
        const QString word = param.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        if (word == QLatin1String("lock_timeout")) {
            bool ok = false;
            const int seconds = param.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
            // A missing value, as in plain "lock_timeout", fails the conversion and is rejected
            // here along with zero and negatives.
            if (!ok || seconds <= 0)
                throw DatabaseError(QStringLiteral("Parâmetro de transação inválido: %1").arg(param));
            tpb->insertInt(status.get(), isc_tpb_lock_timeout, seconds);
        } else {
            const auto found = tags.find(word);
            // Plain words take no value, so "wait=5" is refused although "wait" is known.
            if (found == tags.end() || param.contains(QLatin1Char('=')))
                throw DatabaseError(QStringLiteral("Parâmetro de transação desconhecido: %1").arg(param));
            tpb->insertTag(status.get(), found->second);
        }
        status.check();
    }
    const unsigned length = tpb->getBufferLength(status.get());
    const unsigned char* buffer = tpb->getBuffer(status.get());
    status.check();
    // Copies the bytes, because the buffer belongs to the builder, which is disposed on return.
    return QByteArray(reinterpret_cast<const char*>(buffer), int(length));
}

void TIBTransaction::registerDataSet(DataSetLink* link) { m_dataSets.push_back(link); }

void TIBTransaction::unregisterDataSet(DataSetLink* link)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), link), m_dataSets.end());
}

int TIBTransaction::lockTimeoutSeconds() const
{
    for (const QString& param : Params)
        if (param.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String("lock_timeout"), Qt::CaseInsensitive) == 0)
            return param.section(QLatin1Char('='), 1).trimmed().toInt();
    return 0;
}

void TIBTransaction::StartTransaction()
{
    if (m_transaction)
        return;
    if (!m_database || !m_database->Connected())
        throw DatabaseError(QStringLiteral("A transação não tem uma conexão aberta."));
    // Built before the server is called, so a bad parameter throws with nothing started.
    const QByteArray tpb = parameterBlock(m_database->master());
    FbStatus status(m_database->master());
    ServerWait wait(m_database->connection().callTerms());
    Firebird::ITransaction* transaction = m_database->connection().attachment()->startTransaction(
        status.get(), unsigned(tpb.size()), reinterpret_cast<const unsigned char*>(tpb.constData()));
    wait.check(status);
    // Reached only when the start succeeded; a failure leaves m_transaction empty.
    m_transaction.reset(transaction);
    m_retained = false;
}

Firebird::ITransaction* TIBTransaction::handle()
{
    StartTransaction();
    return m_transaction.get();
}

void TIBTransaction::CommitRetaining()
{
    if (m_retained && !m_transaction)
        return;
    if (!m_transaction)
        throw DatabaseError(QStringLiteral("Não há transação ativa para confirmar."));
    Commit();
    // Set after Commit, which clears the flag; if Commit throws, it stays false.
    m_retained = true;
}

void TIBTransaction::Commit()
{
    // After a retaining commit with no work since, clearing this is all there is to do, and no
    // server call is made.
    m_retained = false;
    if (!m_transaction)
        return;
    FbStatus status(m_database->master());
    ServerWait wait(m_database->connection().callTerms());
    m_transaction->commit(status.get());
    wait.check(status);
    // A failed commit throws above, so the transaction is still held and can be rolled back.
    m_transaction.forget();
}

void TIBTransaction::Rollback()
{
    m_retained = false;
    if (!m_transaction)
        return;
    FbStatus status(m_database->master());
    ServerWait wait(m_database->connection().callTerms());
    m_transaction->rollback(status.get());
    wait.check(status);
    m_transaction.forget();
}

void TIBTransaction::endQuietly() noexcept
{
    m_retained = false;
    if (!m_transaction)
        return;
    if (!m_database) {
        // Without a database there is no master or connection to end it through, so only the
        // reference is dropped.
        m_transaction.reset();
        return;
    }
    m_transaction.endOrRelease([this](Firebird::ITransaction* transaction) {
        // Created inside the callback so that endOrRelease catches anything thrown here.
        FbStatus status(m_database->master());
        bool ended = false;
        if (DefaultAction == TTransactionAction::TACommit) {
            ServerWait wait(m_database->connection().callTerms());
            transaction->commit(status.get());
            ended = !status.failed();
        }
        if (!ended) {
            // Clears the failed commit's error, which could otherwise be taken for the rollback's.
            status.clear();
            ServerWait wait(m_database->connection().callTerms());
            transaction->rollback(status.get());
            ended = !status.failed();
        }
        return ended;
    });
}
