/*
 * Makes a throwaway Firebird database for a test, runs SQL on it, and drops it at the end, all
 * through the client library's object interface. The constructor settles the location, then
 * connects with a character set to create the file and runs the fixture. Later calls connect again
 * to that stored location, so the class holds no connection between calls, and scalar() sees just
 * what has been committed. A DatabaseError ends in qFatal, which stops the whole test process
 * rather than one test.
 */
#include "tests/support/TestDatabase.h"

#include "db/firebird/ClientLibrary.h"
#include "db/firebird/FbRef.h"
#include "db/firebird/FbDisposable.h"
#include "db/firebird/FbStatus.h"
#include "tests/support/SqlScript.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QUuid>
#include <QtTest>

namespace {

Firebird::IMaster* master() { return ClientLibrary::system().master(); }

// The owner's connection, in UTF-8 as the fixtures are written; with a
// character set, the database is created with it as its default.
FbRef<Firebird::IAttachment> connect(const QString& location, TestDatabase::Engine engine, int dialect,
                                     const QString& createCharset)
{
    // The embedded engine opens the file in this process and checks no password, so that case
    // sends a user name alone.
    const bool server = engine != TestDatabase::Engine::Embedded;
    const QString password =
        engine == TestDatabase::Engine::LegacyServer ? TestServer::legacyPassword() : TestServer::password();
    FbStatus status(master());
    FbDisposable<Firebird::IXpbBuilder> dpb(
        master()->getUtilInterface()->getXpbBuilder(status.get(), Firebird::IXpbBuilder::DPB, nullptr, 0));
    status.check();
    // Every name in UTF-8, and said so, whatever the platform's own encoding.
    dpb->insertTag(status.get(), isc_dpb_utf8_filename);
    dpb->insertString(status.get(), isc_dpb_user_name, server ? TestServer::user().toUtf8().constData() : "SYSDBA");
    if (server)
        dpb->insertString(status.get(), isc_dpb_password, password.toUtf8().constData());
    // Statements go out through toUtf8() and values come back through fromUtf8(), so this must
    // stay UTF8 whatever the database's own character set; the server converts between the two.
    dpb->insertString(status.get(), isc_dpb_lc_ctype, "UTF8");
    // An empty createCharset is what tells an attach from a creation, here and at the call below.
    // The constructor therefore needs a character set that is not empty, while run(), scalar() and
    // the destructor pass {} to reach the existing database.
    if (!createCharset.isEmpty()) {
        dpb->insertInt(status.get(), isc_dpb_sql_dialect, dialect);
        dpb->insertString(status.get(), isc_dpb_set_db_charset, createCharset.toUtf8().constData());
    }
    status.check();
    FbRef<Firebird::IProvider> provider(master()->getDispatcher());
    const QByteArray path = location.toUtf8();
    const unsigned length = dpb->getBufferLength(status.get());
    // The buffer belongs to dpb, which has to stay alive until the attach or create call has read
    // it.
    const unsigned char* buffer = dpb->getBuffer(status.get());
    FbRef<Firebird::IAttachment> attachment(
        createCharset.isEmpty() ? provider->attachDatabase(status.get(), path.constData(), length, buffer)
                                : provider->createDatabase(status.get(), path.constData(), length, buffer));
    status.check();
    return attachment;
}

// With no parameter block the transaction gets Firebird's defaults: a read-write snapshot that
// waits on locks.
FbRef<Firebird::ITransaction> begin(Firebird::IAttachment* attachment)
{
    FbStatus status(master());
    FbRef<Firebird::ITransaction> transaction(attachment->startTransaction(status.get(), 0, nullptr));
    status.check();
    return transaction;
}

// A successful commit releases the interface itself, so the reference is forgotten rather than
// released a second time. When check() throws, forget() is not reached and the reference still
// holds the transaction.
void commit(FbRef<Firebird::ITransaction>& transaction)
{
    FbStatus status(master());
    transaction->commit(status.get());
    status.check();
    transaction.forget();
}

void execute(Firebird::IAttachment* attachment, const QString& statement, int dialect)
{
    // Every statement commits, as isql commits its DDL at once.
    if (statement.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0)
        return;
    // The test is on the prefix alone, so any statement that begins with "SET " stops the run,
    // whatever its kind.
    if (statement.startsWith(QLatin1String("SET "), Qt::CaseInsensitive))
        qFatal("isql command not supported in a fixture: %s", qPrintable(statement));
    FbStatus status(master());
    FbRef<Firebird::ITransaction> transaction = begin(attachment);
    const QByteArray text = statement.toUtf8();
    // The length is passed explicitly, counted in UTF-8 bytes and not in characters. The four null
    // pointers mean no parameters going in and no row coming out.
    attachment->execute(status.get(), transaction.get(), unsigned(text.size()), text.constData(), unsigned(dialect),
                        nullptr, nullptr, nullptr, nullptr);
    status.check();
    commit(transaction);
}

// Prepares the select, changes the description of its first column to text, and opens the cursor
// with that changed description, so the server does the conversion for numbers, dates and strings
// alike. Just one row is fetched.
QString firstValueAsText(Firebird::IAttachment* attachment, const QString& select, int dialect)
{
    FbStatus status(master());
    FbRef<Firebird::ITransaction> transaction = begin(attachment);
    const QByteArray text = select.toUtf8();
    FbRef<Firebird::IStatement> statement(attachment->prepare(
        status.get(), transaction.get(), unsigned(text.size()), text.constData(), unsigned(dialect), 0));
    status.check();
    // The server casts the first column to text: a VARCHAR in UTF-8.
    FbRef<Firebird::IMessageMetadata> described(statement->getOutputMetadata(status.get()));
    status.check();
    // The builder starts from the described columns, so those after the first keep their own types
    // and still get their place in the row.
    FbRef<Firebird::IMetadataBuilder> builder(described->getBuilder(status.get()));
    status.check();
    // Room for 8000 characters at UTF-8's four bytes each, and below Firebird's limit of 32765
    // bytes for a VARCHAR.
    constexpr unsigned kBytes = 32000;
    // The added 1 is the low bit of the type code, which marks the column as nullable; it lets a
    // NULL come back through the indicator.
    builder->setType(status.get(), 0, SQL_VARYING + 1);
    builder->setCharSet(status.get(), 0, 4 /* UTF8 */);
    builder->setLength(status.get(), 0, kBytes);
    status.check();
    FbRef<Firebird::IMessageMetadata> output(builder->getMetadata(status.get()));
    status.check();
    // Size and offsets must come from the changed metadata: the wider first column moves whatever
    // follows it, so those of the described metadata would not fit the row the server fills.
    std::vector<unsigned char> row(output->getMessageLength(status.get()));
    const unsigned offset = output->getOffset(status.get(), 0);
    const unsigned nullOffset = output->getNullOffset(status.get(), 0);
    status.check();
    FbRef<Firebird::IResultSet> cursor(
        statement->openCursor(status.get(), transaction.get(), nullptr, nullptr, output.get(), 0));
    status.check();
    const int fetched = cursor->fetchNext(status.get(), row.data());
    status.check();
    QString value;
    // A select without rows is fatal, unlike a NULL in the row, which is returned as "<null>".
    if (fetched != Firebird::IStatus::RESULT_OK)
        qFatal("no row from: %s", qPrintable(select));
    // The indicator is a 16-bit integer kept apart from the value, and anything but zero means
    // NULL.
    if (*reinterpret_cast<const short*>(row.data() + nullOffset))
        value = QStringLiteral("<null>");
    else {
        // A VARCHAR lies in the row as a two-byte length followed by its bytes, with no
        // terminator. For "42" the length is 2 and the digits start at offset + 2.
        const auto length = *reinterpret_cast<const unsigned short*>(row.data() + offset);
        value = QString::fromUtf8(reinterpret_cast<const char*>(row.data() + offset + 2), length);
    }
    // The cursor is closed before its transaction commits. A successful close releases the
    // interface, hence the forget() that follows.
    cursor->close(status.get());
    status.check();
    cursor.forget();
    commit(transaction);
    return value;
}

// As with commit(), a successful detach releases the interface, so the reference must let go of it
// without releasing it again.
void detach(FbRef<Firebird::IAttachment>& attachment)
{
    FbStatus status(master());
    attachment->detach(status.get());
    status.check();
    attachment.forget();
}

} // namespace

TestDatabase::TestDatabase(const QString& fixture, Engine engine, int dialect, const QString& charset,
                           const QString& folder)
    : m_engine(engine), m_dialect(dialect)
{
    // A new UUID for each database keeps tests that share a server folder apart; Id128 writes it
    // as 32 hex digits, without braces or dashes.
    const QString file = QStringLiteral("gondola-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128));
    if (engine != Engine::Embedded) {
        const bool legacy = engine == Engine::LegacyServer;
        QString dir = legacy ? TestServer::legacyDatabaseFolder() : TestServer::databaseFolder();
        if (!folder.isEmpty()) {
            // The folder is made through the path this process sees, but the location uses the
            // path the server sees; the two may differ when the server runs in a root of its own.
            QDir().mkpath((legacy ? TestServer::legacyDatabaseFolderOnHost() : TestServer::databaseFolderOnHost())
                          + QLatin1Char('/') + folder);
            dir += QLatin1Char('/') + folder;
        }
        m_location = (legacy ? TestServer::legacyAddress() : TestServer::address()) + QLatin1Char(':') + dir
                     + QLatin1Char('/') + file;
    } else {
        // Held as a member because the folder has to outlast the database: members go after the
        // destructor's body, which drops the file first.
        m_dir = std::make_unique<QTemporaryDir>();
        m_location = m_dir->filePath(file);
    }
    try {
        FbRef<Firebird::IAttachment> attachment = connect(m_location, engine, dialect, charset);
        // An empty fixture name leaves the new database without tables.
        if (!fixture.isEmpty())
            for (const QString& statement : readSqlScript(QStringLiteral(GONDOLA_FIXTURES_DIR "/") + fixture))
                execute(attachment.get(), statement, m_dialect);
        detach(attachment);
    } catch (const DatabaseError& error) {
        qFatal("cannot create %s from %s: %s", qPrintable(m_location), qPrintable(fixture), error.what());
    }
}

// Firebird refuses to drop a database that others are attached to, and a refusal here is fatal.
// Connections to it must be closed first, for example by declaring them after the TestDatabase so
// that they are destroyed before it.
TestDatabase::~TestDatabase()
{
    try {
        FbRef<Firebird::IAttachment> attachment = connect(m_location, m_engine, m_dialect, {});
        FbStatus status(master());
        attachment->dropDatabase(status.get());
        status.check();
        // Dropping the database also ends the attachment, so there is nothing left to detach or
        // release.
        attachment.forget();
    } catch (const DatabaseError& error) {
        qFatal("cannot drop %s: %s", qPrintable(m_location), error.what());
    }
}

// These go to the connection under test, which talks WIN1252, while the helper connections in
// connect() talk UTF8.
QStringList TestDatabase::params() const
{
    if (m_engine == Engine::Embedded)
        return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password="), QStringLiteral("lc_ctype=WIN1252")};
    const QString password =
        m_engine == Engine::LegacyServer ? TestServer::legacyPassword() : TestServer::password();
    return {QStringLiteral("user_name=") + TestServer::user(), QStringLiteral("password=") + password,
            QStringLiteral("lc_ctype=WIN1252")};
}

void TestDatabase::run(const QString& sql) const
{
    try {
        FbRef<Firebird::IAttachment> attachment = connect(m_location, m_engine, m_dialect, {});
        // Since each statement commits by itself, those before a failing one stay in the database.
        for (const QString& statement : splitSqlScript(sql))
            execute(attachment.get(), statement, m_dialect);
        detach(attachment);
    } catch (const DatabaseError& error) {
        qFatal("SQL failed on %s: %s\n%s", qPrintable(m_location), error.what(), qPrintable(sql.left(2000)));
    }
}

QString TestDatabase::scalar(const QString& sql) const
{
    // The API takes one statement without a terminator. Trimming comes first so that the semicolon
    // in "select …;\n" is the last character and gets removed.
    QString select = sql.trimmed();
    if (select.endsWith(QLatin1Char(';')))
        select.chop(1);
    try {
        FbRef<Firebird::IAttachment> attachment = connect(m_location, m_engine, m_dialect, {});
        const QString value = firstValueAsText(attachment.get(), select, m_dialect);
        detach(attachment);
        return value;
    } catch (const DatabaseError& error) {
        qFatal("query failed on %s: %s\n%s", qPrintable(m_location), error.what(), qPrintable(select));
    }
}
