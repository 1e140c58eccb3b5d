/*
 * Builds one line of text from a failure and hands it to a single destination: the replacement
 * sink when one is set, otherwise the Windows event log or syslog. The sink is shared by the whole
 * process, and logFailure looks at it afresh on each call.
 */
#include "shelf/FailureLog.h"

#include "db/net/ServerAddress.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <syslog.h>
#endif

// Each arg() call with several arguments fills its places in one pass, so a "%1" inside the
// message stays as text.
QString failureLogLine(const QString& operation, const QString& location, const QString& from, const QString& message)
{
    const ServerAddress address = serverAddressOf(location);
    QString server = location.isEmpty() ? QStringLiteral("nenhum configurado")
                     : address.remote   ? QStringLiteral("%1 (porta %2)").arg(address.host, address.port)
                                        : QStringLiteral("este computador (%1)").arg(location);
    if (!location.isEmpty() && !from.isEmpty())
        server += QStringLiteral(", configurado em %1").arg(QDir::toNativeSeparators(from));
    // One line: a message with line breaks would read as several events.
    return QStringLiteral("Falha na %1; servidor: %2; mensagem: %3").arg(operation, server, message.simplified());
}

namespace {
FailureLogSink& sink()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static FailureLogSink instance;
    return instance;
}
} // namespace

FailureLogSink setFailureLogSink(FailureLogSink replacement)
{
    // A moved-from std::function has an unspecified value, so the replacement is assigned straight
    // after.
    FailureLogSink earlier = std::move(sink());
    sink() = std::move(replacement);
    return earlier;
}

bool logFailure(const QString& operation, const QString& location, const QString& from, const QString& message)
{
    const QString line = failureLogLine(operation, location, from, message);
    if (sink())
        return sink()(line);
#ifdef Q_OS_WIN
    HANDLE source = RegisterEventSourceW(nullptr, L"G\u00f4ndola");
    if (!source)
        return false;
    // Must outlive ReportEventW: strings holds only a pointer into it.
    const std::wstring text = line.toStdWString();
    const wchar_t* strings[] = {text.c_str()};
    // Event 1 of gondola-events.dll's message table: the line as it is.
    const bool reported = ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
    return reported;
#else
    openlog("gondola", LOG_PID, LOG_USER);
    // The fixed "%s" keeps percent signs in the line from being read as conversions.
    syslog(LOG_ERR, "%s", line.toUtf8().constData());
    closelog();
    return true;
#endif
}
