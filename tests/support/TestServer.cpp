/*
 * Each query reads its environment variable anew and caches nothing; for passwords the variable
 * names a file whose first line is the password. kill and start pass a command to tools/fbserver,
 * through LinuxShell on Windows and as a child process elsewhere. A failed command ends the whole
 * test program through qFatal, so they return no result to check.
 */
#include "tests/support/TestServer.h"

#include "tests/support/LinuxShell.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace TestServer {

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

// Empty when the file cannot be opened, which includes a variable that is not set; trimming takes
// off the line end.
QString firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

#ifdef Q_OS_WIN
void control(const QString& command)
{
    const QString answer = LinuxShell::askWineTest(command).trimmed();
    // Any answer but "ok" is taken as the reason for the failure and printed.
    if (answer != QLatin1String("ok"))
        qFatal("tools/fbserver %s failed: %s", qPrintable(command), qPrintable(answer));
}
#else
void control(const QString& command)
{
    QProcess process;
    process.start(QStringLiteral(GONDOLA_SOURCE_DIR "/tools/fbserver"), {command, env("GONDOLA_TEST_FBROOT")});
    // waitForFinished is also false when the script could not be started, so that ends here as
    // well as a run past 60 seconds.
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
// 0 when the variable is unset or not a number.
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
