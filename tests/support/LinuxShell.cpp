/*
 * Carries shell commands to the Linux side of the tests and turns a reported failure into qFatal,
 * so callers have no error to check. On Windows both run and start go through askWineTest, which
 * trades one request file for one reply file; the names are fixed, so requests must not overlap.
 * Elsewhere they start sh directly.
 */
#include "tests/support/LinuxShell.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

namespace LinuxShell {

QString askWineTest(const QString& request)
{
    const QString folder = qEnvironmentVariable("GONDOLA_TEST_CONTROL_DIR");
    if (folder.isEmpty())
        qFatal("no GONDOLA_TEST_CONTROL_DIR: run the Windows suites through tools/wine-test");
    QFile reply(folder + QStringLiteral("/reply"));
    // Must precede the commit below: a leftover reply would end the wait at once and pass for this
    // answer.
    reply.remove();
    // QSaveFile renames into place on commit, so a half-written request is never seen under the
    // final name.
    QSaveFile asked(folder + QStringLiteral("/request"));
    if (!asked.open(QIODevice::WriteOnly) || asked.write(request.toUtf8()) < 0 || !asked.commit())
        qFatal("cannot ask tools/wine-test for %s", qPrintable(request));
    QElapsedTimer clock;
    clock.start();
    // After 60 s without a reply the loop just ends, and the failing open below reports it.
    while (!reply.exists() && clock.elapsed() < 60000)
        QThread::msleep(20);
    if (!reply.open(QIODevice::ReadOnly))
        qFatal("tools/wine-test: no answer to %s", qPrintable(request));
    const QString answer = QString::fromUtf8(reply.readAll());
    reply.close();
    reply.remove();
    return answer;
}

#ifdef Q_OS_WIN

QString run(const QString& command)
{
    const QString answer = askWineTest(QStringLiteral("run ") + command);
    if (!answer.startsWith(QLatin1String("ok\n")) && answer != QLatin1String("ok"))
        qFatal("%s failed: %s", qPrintable(command), qPrintable(answer));
    // Drops "ok" and its newline: "ok\nabc" gives "abc", a bare "ok" an empty string.
    return answer.mid(3);
}

void start(const QString& command)
{
    const QString answer = askWineTest(QStringLiteral("start-shell ") + command);
    if (answer.trimmed() != QLatin1String("ok"))
        qFatal("%s did not start: %s", qPrintable(command), qPrintable(answer));
}

#else

QString run(const QString& command)
{
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForFinished(60000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(command), shell.readAllStandardError().constData());
    return QString::fromUtf8(shell.readAllStandardOutput());
}

void start(const QString& command)
{
    // Only a failure to launch sh shows here, not the command's own exit code.
    if (!QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), command}))
        qFatal("%s did not start", qPrintable(command));
}

#endif

} // namespace LinuxShell
