/*
 * Works out how long an attach may wait and builds the errors for a server, or a name server, that
 * fails to answer. The time limits all derive from answerSeconds, where zero or less means no
 * limit, and from whether the platform's client has to bound the first answer itself.
 */
#include "db/net/WaitPolicy.h"

#include <algorithm>

namespace {

// On Linux the watchdog ends every wait of the attach by shutting its TCP
// socket down. On Windows that does not end the wait for the server's first
// answer (under Wine it waited 180 s).
#ifdef _WIN32
constexpr bool kClientBoundsTheFirstAnswer = true;
#else
constexpr bool kClientBoundsTheFirstAnswer = false;
#endif

} // namespace

int WaitPolicy::clientConnectTimeoutSeconds() const
{
    return kClientBoundsTheFirstAnswer && answerSeconds > 0 ? answerSeconds : 0;
}

int WaitPolicy::attachSeconds() const
{
    if (answerSeconds <= 0)
        return 0;
    // Where the client has its own time-out, this bound ends later than that one. The margin is
    // never more than answerSeconds, so 2 seconds give at most 4.
    return answerSeconds + (clientConnectTimeoutSeconds() > 0 ? std::min(kClientFirstMarginSeconds, answerSeconds) : 0);
}

bool WaitPolicy::clientEndedSilentAttach(long code, qint64 elapsedMs) const
{
    const int timeout = clientConnectTimeoutSeconds();
    const bool silentServer = code == kConnectRejectCode || code == kNetworkErrorCode || code == kNetReadErrorCode;
    // An error code alone does not prove silence, since a refusal can bring one at once; the time
    // spent must also come within half a second of the time-out. With 10 seconds that is 9500 ms
    // or more. Without a client time-out the answer is false.
    return timeout > 0 && silentServer && elapsedMs >= qint64(timeout) * 1000 - 500;
}

DatabaseError serverDidNotAnswer(const ServerAddress& address, int timeoutSeconds, const QStringList& tried)
{
    // The list is left out when it would only repeat the host, as for a location that already
    // gives a numeric address.
    const QString addresses = tried.isEmpty() || tried == QStringList{address.host}
                                  ? QString()
                                  : QStringLiteral(" (endereços tentados: %1)").arg(tried.join(QStringLiteral(", ")));
    return DatabaseError(QStringLiteral("O servidor %1 (porta %2) não respondeu em %3 segundos%4. "
                                        "Verifique se ele está ligado e acessível pela rede.")
                             .arg(address.host, address.port)
                             .arg(timeoutSeconds)
                             .arg(addresses),
                         kNetworkErrorCode);
}

DatabaseError hostNameNotFound(const ServerAddress& address)
{
    return DatabaseError(QStringLiteral("O nome %1 não foi encontrado: nenhum servidor de nomes o conhece. Verifique o "
                                        "nome do servidor no local do banco de dados.")
                             .arg(address.host),
                         kNetworkErrorCode);
}

DatabaseError nameServerDidNotAnswer(const ServerAddress& address, int timeoutSeconds)
{
    // Arguments fill the markers by number, not by position: the name goes to %1 although %2 comes
    // first in the sentence.
    return DatabaseError(QStringLiteral("O servidor de nomes não respondeu em %2 segundos ao procurar o nome %1, e o "
                                        "servidor não foi procurado. Verifique a rede e o DNS desta estação.")
                             .arg(address.host)
                             .arg(timeoutSeconds),
                         kNetworkErrorCode);
}

DatabaseError programEnding()
{
    // No network code is given here, unlike the errors above, as the server is not at fault.
    return DatabaseError(QStringLiteral("O programa está sendo encerrado: a conexão não foi feita."));
}

DatabaseError serverStoppedAnswering(const ServerAddress& address, int timeoutSeconds)
{
    // A local address has no host to show, so the sentence speaks of the database's server
    // instead.
    const QString server = address.remote ? QStringLiteral("%1 (porta %2)").arg(address.host, address.port)
                                          : QStringLiteral("do banco de dados");
    return DatabaseError(QStringLiteral("O servidor %1 não respondeu em %2 segundos: parou de responder durante a "
                                        "operação, que foi interrompida. Verifique a rede e tente de novo.")
                             .arg(server)
                             .arg(timeoutSeconds),
                         kNetworkErrorCode);
}
