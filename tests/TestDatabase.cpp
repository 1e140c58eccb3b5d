/*
 * Creates a uniquely named database by feeding a script to the isql program, and later queries,
 * changes and drops it the same way. The constructor settles the location first, since each isql
 * run uses it, either as an argument or inside the script. Every statement goes through the
 * private isql method, which ends the test program with qFatal on failure, so callers get no error
 * to check.
 */
#include "TestDatabase.h"

#include "TestServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QUuid>
#include <QtTest>

namespace {

QString readFixture(const QString& name)
{
    QFile file(QStringLiteral(GONDOLA_FIXTURES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

} // namespace

TestDatabase::TestDatabase(const QString& fixture, Engine engine, int dialect, const QString& charset)
    : m_engine(engine)
{
    const QString file = QStringLiteral("gondola-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128));
    if (engine == Engine::Server) {
        m_location = TestServer::address() + QLatin1Char(':') + TestServer::databaseFolder() + QLatin1Char('/') + file;
    } else {
        // The embedded engine's file lives in a temporary directory that this object owns; for the
        // server m_dir stays null.
        m_dir = std::make_unique<QTemporaryDir>();
        m_location = m_dir->filePath(file);
    }
    // The dialect has to be set before CREATE DATABASE, which takes it over. Location and
    // character set go in through one arg call, so a "%3" within the location would not be taken
    // for a placeholder.
    QString script = QStringLiteral("SET SQL DIALECT %1;\nCREATE DATABASE '%2' DEFAULT CHARACTER SET %3;\n")
                         .arg(dialect)
                         .arg(m_location, charset);
    if (!fixture.isEmpty())
        script += readFixture(fixture);
    // No connection is asked for, because the database does not exist until the script creates it;
    // CREATE DATABASE then leaves isql connected for the fixture's statements.
    isql(script, false);
}

// The body runs before m_dir is destroyed, so the embedded file is still there to be dropped.
TestDatabase::~TestDatabase() { isql(QStringLiteral("DROP DATABASE;\n"), true); }

QStringList TestDatabase::params() const
{
    if (m_engine == Engine::Embedded)
        return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password="), QStringLiteral("lc_ctype=WIN1252")};
    return {QStringLiteral("user_name=") + TestServer::user(), QStringLiteral("password=") + TestServer::password(),
            QStringLiteral("lc_ctype=WIN1252")};
}

void TestDatabase::run(const QString& sql) const { isql(sql, true); }

QString TestDatabase::scalar(const QString& sql) const
{
    // Without headings the output is the value amid padding and blank lines, which trimmed
    // removes. Only a newline follows sql, so the caller supplies the closing semicolon.
    return isql(QStringLiteral("SET HEADING OFF;\n") + sql + QLatin1Char('\n'), true).trimmed();
}

QString TestDatabase::isql(const QString& script, bool connect) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const bool server = m_engine == Engine::Server;
    env.insert(QStringLiteral("ISC_USER"), server ? TestServer::user() : QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), server ? TestServer::password() : QString());
    process.setProcessEnvironment(env);
    // From a file, not standard input: isql reads standard input through
    // its line editor, which drops non-ASCII bytes under the C locale.
    QTemporaryFile file;
    // isql opens the script by name from another process, so the buffered text must be flushed
    // first. The file is removed when this method returns, after isql has ended.
    if (!file.open() || file.write(script.toUtf8()) < 0 || !file.flush())
        qFatal("cannot write the isql script");
    // -b makes isql stop at the first error and report it in its exit code, which is checked
    // below; -ch matches the UTF-8 the script is written in.
    QStringList args{QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                     QStringLiteral("-i"), file.fileName()};
    if (connect)
        args << m_location;
    process.start(QStringLiteral("isql-fb"), args);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("isql failed on %s:\n%s\n%s", qPrintable(m_location), process.readAllStandardError().constData(),
               qPrintable(script.left(2000)));
    return QString::fromUtf8(process.readAllStandardOutput());
}
