#include "db/components/TIBDatabase.h"

#include "db/components/TIBTransaction.h"
#include "db/firebird/FbDisposable.h"
#include "db/firebird/FbStatus.h"
#include "db/firebird/FirebirdApi.h"
#include "base/Secret.h"
#include "db/net/ServerAddress.h"

#include <QDateTime>
#include <QScopeGuard>

#include <algorithm>

namespace {

// Firebird 4's connection parameters, which a 3.0 client's header lacks.
constexpr unsigned char kDpbSessionTimeZone = 91;
constexpr unsigned char kDpbSetBind = 93;

// The station's offset from UTC now, as "-03:00": every operation connects
// afresh, so the offset of the moment is the one its times are in.
QByteArray stationTimeZone()
{
    const int minutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
    const int magnitude = minutes < 0 ? -minutes : minutes;
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

} // namespace

DatabaseError connectionGone()
{
    return DatabaseError(QStringLiteral("A conexão deste conjunto de dados não existe mais."));
}

DatabaseError transactionGone()
{
    return DatabaseError(QStringLiteral("A transação deste conjunto de dados não existe mais."));
}

TIBDatabase::TIBDatabase(ClientLibrary* library) : m_connection(library) {}

TIBDatabase::~TIBDatabase()
{
    Close();
    if (m_defaultTransaction)
        m_defaultTransaction->setDefaultDatabase(nullptr);
    for (DataSetLink* link : std::vector<DataSetLink*>(m_dataSets))
        link->forgetDatabase();
}

void TIBDatabase::setDatabaseName(const QString& name)
{
    if (name == m_databaseName)
        return;
    if (Connected())
        throw DatabaseError(QStringLiteral("Não é possível mudar o banco de dados com a conexão aberta."));
    m_databaseName = name;
}

void TIBDatabase::setDefaultTransaction(TIBTransaction* transaction)
{
    m_defaultTransaction = transaction;
    if (transaction)
        transaction->setDefaultDatabase(this);
}

QByteArray TIBDatabase::parameterBlock(Firebird::IMaster* master, QString& user) const
{
    FbStatus status(master);
    FbDisposable<Firebird::IXpbBuilder> dpb(
        master->getUtilInterface()->getXpbBuilder(status.get(), Firebird::IXpbBuilder::DPB, nullptr, 0));
    status.check();
    // The user, the password, the role and the location go as UTF-8, and
    // say so, as the server's own tools send them: the client then converts
    // nothing, on Linux or Windows, and the server compares what its users
    // were made with. Only the data travels in the connection's WIN1252.
    dpb->insertTag(status.get(), isc_dpb_utf8_filename);
    for (const QString& line : Params) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString name = line.left(equals).trimmed().toLower();
        QString value = equals < 0 ? QString() : line.mid(equals + 1);
        if (name == QLatin1String("user_name")) {
            dpb->insertString(status.get(), isc_dpb_user_name, value.toUtf8().constData());
            user = value;
        } else if (name == QLatin1String("password")) {
            QByteArray secret = value.toUtf8();
            dpb->insertString(status.get(), isc_dpb_password, secret.constData());
            wipeSecret(secret);
            wipeSecret(value);
        } else if (name == QLatin1String("lc_ctype")) {
            if (value.trimmed().compare(QLatin1String("WIN1252"), Qt::CaseInsensitive) != 0)
                throw DatabaseError(QStringLiteral("Conjunto de caracteres não suportado: %1 (use WIN1252).").arg(value));
            dpb->insertString(status.get(), isc_dpb_lc_ctype, "WIN1252");
        } else if (name == QLatin1String("sql_role_name"))
            dpb->insertString(status.get(), isc_dpb_sql_role_name, value.toUtf8().constData());
        else
            throw DatabaseError(QStringLiteral("Parâmetro de conexão desconhecido: %1").arg(name));
        status.check();
    }
    // Firebird 4 and later hand their own types over in the forms this
    // client knows: INT128 as BIGINT, DECFLOAT as DOUBLE PRECISION, a time
    // with its zone as a plain one in the session's zone. That zone is the
    // station's, so an entry time is the real instant of the addition.
    // Firebird 3 servers pass over both parameters.
    dpb->insertString(status.get(), kDpbSetBind, "time zone to legacy;decfloat to legacy;int128 to legacy");
    dpb->insertString(status.get(), kDpbSessionTimeZone, stationTimeZone().constData());
    status.check();
    const unsigned length = dpb->getBufferLength(status.get());
    const unsigned char* buffer = dpb->getBuffer(status.get());
    status.check();
    QByteArray block(reinterpret_cast<const char*>(buffer), int(length));
    // The builder's own copy of the password goes with it.
    wipeSecret(buffer, length);
    return block;
}

void TIBDatabase::Open()
{
    if (Connected())
        return;
    // The block sent holds the password: wiped once sent, whatever happens.
    QByteArray dpb;
    auto wipe = qScopeGuard([&] { wipeSecret(dpb); });
    if (m_databaseName.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("O local do banco de dados não foi informado."));
    if (const QString problem = locationFormProblem(m_databaseName); !problem.isEmpty())
        throw DatabaseError(problem);
    if (!clientOpensPlainPaths() && isPlainLocalPath(m_databaseName))
        throw plainPathNeedsAServer(m_databaseName);
    QString user;
    dpb = parameterBlock(master(), user);
    try {
        m_connection.attach(m_databaseName, dpb, user);
    } catch (const DatabaseError& error) {
        // With no engine to open the file, the client asks a server on this
        // computer instead, and reports only that none answered.
        if (error.code() == isc_network_error && isPlainLocalPath(m_databaseName))
            throw plainPathNeedsTheEngine(m_databaseName, error);
        throw;
    }
}

void TIBDatabase::wipePassword()
{
    for (qsizetype i = Params.size() - 1; i >= 0; --i) {
        QString& line = Params[i];
        if (line.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) != 0)
            continue;
        wipeSecret(line);
        Params.removeAt(i);
    }
}

void TIBDatabase::Close() noexcept
{
    if (!Connected())
        return;
    for (DataSetLink* link : std::vector<DataSetLink*>(m_dataSets))
        link->closeForDisconnect();
    if (m_defaultTransaction)
        m_defaultTransaction->endQuietly();
    m_connection.detach();
}

void TIBDatabase::registerDataSet(DataSetLink* link) { m_dataSets.push_back(link); }

void TIBDatabase::unregisterDataSet(DataSetLink* link)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), link), m_dataSets.end());
}
