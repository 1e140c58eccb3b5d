#pragma once

#include "base/DatabaseError.h"
#include "db/net/ServerAddress.h"

#include <QStringList>

// How long the program waits for the store's server, and how each wait
// ends. One bound, the answer time (TIBDatabase::answerTimeoutSeconds,
// kDefaultAnswerSeconds unless set), holds for every wait on the network:
//
// - The host name's look-up and the TCP connection to the server's port
//   share one bound, from the connect's start (reachServer, in
//   ServerReachability). A look-up left unanswered is abandoned to its
//   thread: nameServerDidNotAnswer, or hostNameNotFound when no name server
//   knows the name. A port that takes no connection: serverDidNotAnswer. A
//   refused connection is left to the client, which says so well.
// - The attach (login, opening the database): the answer time. On Linux
//   the watchdog ends it by shutting down the client's own sockets to the
//   port (AttachSockets). On Windows that does not end the wait for the
//   server's first answer, so the client's connect time-out ends that one
//   (clientBoundsTheFirstAnswer) and the watchdog the rest,
//   kClientFirstMarginSeconds later. Either way: serverStoppedAnswering.
// - Every later call (prepare, execute, fetch, commit, detach): the answer
//   time, plus the transaction's lock time-out for a statement, which may
//   wait for a row another station holds on purpose. The watchdog
//   (ServerWatchdog) cancels the attachment's operation from its own thread
//   (ServerWait): serverStoppedAnswering, for that call and for every later
//   failure on that attachment, which is given up.
// - While the program ends, every wait is ended at once by the same means
//   (ServerWatchdog::giveUpEveryWait), and a connect not yet begun gives
//   programEnding.
//
// A call that succeeded as its bound ran out has succeeded: its own status
// decides. Not bounded: a file the embedded engine opens (no network), an
// answer time of 0 (but for a statement's lock time-out), and the attach
// over a Windows named pipe, which has no TCP connection to shut down
// (gondola-config check says so).

inline constexpr int kDefaultAnswerSeconds = 15;
// The code of the errors below: the client's own for a network failure
// (isc_network_error; the binding checks that they agree), by which the
// callers tell them from a refusal.
inline constexpr long kNetworkErrorCode = 335544721L;
inline constexpr int kClientFirstMarginSeconds = 1;

// Whether the client's own connect time-out (isc_dpb_connect_timeout, of
// the answer time) bounds the wait for the server's first answer: on
// Windows. The connect's parameter block then carries it.
bool clientBoundsTheFirstAnswer();

// The error of a server that took no answer within timeoutSeconds; tried
// are the addresses its name gave, named when they are not the host itself.
DatabaseError serverDidNotAnswer(const ServerAddress& address, int timeoutSeconds, const QStringList& tried = {});
// The errors of a host name that is not known, and of a name server that
// left the look-up unanswered for timeoutSeconds.
DatabaseError hostNameNotFound(const ServerAddress& address);
DatabaseError nameServerDidNotAnswer(const ServerAddress& address, int timeoutSeconds);
// The error of a connect asked for while the program is ending.
DatabaseError programEnding();
// The error of a call that the server, connected, left unanswered for
// timeoutSeconds, after which the connection was given up.
DatabaseError serverStoppedAnswering(const ServerAddress& address, int timeoutSeconds);
