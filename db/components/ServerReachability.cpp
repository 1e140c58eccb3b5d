/*
 * Probes a remote server with a throwaway TCP connection, so that a silent host is reported in
 * bounded time; local locations and a time-out of zero or less skip the probe.
 */
#include "db/components/ServerReachability.h"

#include "db/firebird/ServerAddress.h"

#include <QTcpSocket>

void ensureServerReachable(const QString& location, int timeoutSeconds)
{
    const ServerAddress address = serverAddressOf(location);
    if (!address.remote || timeoutSeconds <= 0)
        return;
    QTcpSocket socket;
    socket.connectToHost(address.host, address.portNumber());
    if (socket.waitForConnected(timeoutSeconds * 1000)) {
        socket.abort();
        return;
    }
    // A refusal or an unknown host the client reports well by itself.
    if (socket.error() == QAbstractSocket::SocketTimeoutError)
        throw serverDidNotAnswer(address, timeoutSeconds);
}
