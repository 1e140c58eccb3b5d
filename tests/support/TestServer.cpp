/*
 * Tells the tests where the private Firebird server is and lets them kill and restart it. The
 * facts are read from environment variables at each call, with passwords taken from files that the
 * variables name. kill() and start() both go through control(), which has one form for Windows and
 * one for other platforms; both forms block until the command is done and end the test process if
 * it fails.
 */
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QThread>
#include <QtTest>

namespace TestServer {

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

// Trimming removes the line end, along with spaces at either end. A file that cannot be opened
// gives an empty string, not an error.
QString firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

#ifdef Q_OS_WIN
// Under Wine a Windows process can start a Linux program but cannot wait for
// it: tools/wine-test serves the request from the Linux side instead. A
// request file names the command; the reply file says "ok" or what failed.
void control(const QString& command)
{
    const QString folder = env("GONDOLA_TEST_CONTROL_DIR");
    if (folder.isEmpty())
        qFatal("no GONDOLA_TEST_CONTROL_DIR: run the Windows suites through tools/wine-test");
    QFile reply(folder + QStringLiteral("/reply"));
    // An old reply has to go before the request appears, or the loop below would take it for the
    // answer to this one.
    reply.remove();
    // QSaveFile writes elsewhere and renames on commit(), so the side that waits for the request
    // cannot find it half written.
    QSaveFile request(folder + QStringLiteral("/request"));
    if (!request.open(QIODevice::WriteOnly) || request.write(command.toUtf8()) < 0 || !request.commit())
        qFatal("cannot ask for the server to %s", qPrintable(command));
    QElapsedTimer clock;
    clock.start();
    while (!reply.exists() && clock.elapsed() < 60000)
        QThread::msleep(50);
    // This also catches the timeout: after 60 seconds without a reply there is no file to open.
    if (!reply.open(QIODevice::ReadOnly))
        qFatal("tools/fbserver %s: no answer", qPrintable(command));
    const QByteArray answer = reply.readAll().trimmed();
    // Windows does not delete a file that is still open, so closing comes before removing.
    reply.close();
    reply.remove();
    if (answer != "ok")
        qFatal("tools/fbserver %s failed: %s", qPrintable(command), answer.constData());
}
#else
void control(const QString& command)
{
    QProcess process;
    process.start(QStringLiteral(GONDOLA_SOURCE_DIR "/tools/fbserver"), {command, env("GONDOLA_TEST_FBROOT")});
    // waitForFinished() is false both when the tool did not start and when it takes over 60
    // seconds.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("tools/fbserver %s failed: %s", qPrintable(command), process.readAllStandardError().constData());
}
#endif

} // namespace

bool available() { return !env("GONDOLA_TEST_SERVER").isEmpty(); }
QString address() { return env("GONDOLA_TEST_SERVER"); }
QString databaseFolder() { return env("GONDOLA_TEST_DBDIR"); }
QString user() { return env("GONDOLA_TEST_USER"); }
QString password() { return firstLine(env("GONDOLA_TEST_PASSWORD_FILE")); }
QString clerkUser() { return env("GONDOLA_TEST_CLERK"); }
QString clerkPassword() { return firstLine(env("GONDOLA_TEST_CLERK_PASSWORD_FILE")); }
// Gives 0 when the variable is unset or not a number.
int majorVersion() { return qEnvironmentVariableIntValue("GONDOLA_TEST_SERVER_VERSION"); }
QString databaseFolderOnHost() { return env("GONDOLA_TEST_DBDIR_HOST"); }
QString accentedUser() { return env("GONDOLA_TEST_ACCENTED_USER"); }
QString accentedPassword() { return firstLine(env("GONDOLA_TEST_ACCENTED_PASSWORD_FILE")); }
QString legacyAddress() { return env("GONDOLA_TEST_LEGACY_SERVER"); }
QString legacyDatabaseFolder() { return env("GONDOLA_TEST_LEGACY_DBDIR"); }
QString legacyDatabaseFolderOnHost() { return env("GONDOLA_TEST_LEGACY_DBDIR_HOST"); }
QString legacyPassword() { return firstLine(env("GONDOLA_TEST_LEGACY_PASSWORD_FILE")); }

void kill() { control(QStringLiteral("kill")); }
void start() { control(QStringLiteral("start")); }

} // namespace TestServer
