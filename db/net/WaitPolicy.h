#pragma once

#include "base/DatabaseError.h"
#include "db/net/ServerAddress.h"
#include "db/net/ServerWatchdog.h"

#include <QStringList>
#include <QtGlobal>

// How long the program waits for the store's server, and how each wait
// ends: every such decision is a term of the WaitPolicy below, which the
// database component hands to its connection (TIBDatabase::setWaitPolicy).
// One bound, the answer time (kDefaultAnswerSeconds unless set), holds for
// every wait on the network:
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
//   (clientConnectTimeoutSeconds) and the watchdog the rest,
//   kClientFirstMarginSeconds later. Either way: serverStoppedAnswering.
// - Every later call (prepare, execute, fetch, commit, detach): the answer
//   time, plus the transaction's lock time-out for a statement, which may
//   wait for a row another station holds on purpose (kLockSeconds for the
//   shelf's). The watchdog
//   (ServerWatchdog) cancels the attachment's operation from its own thread
//   (ServerWait): serverStoppedAnswering, for that call and for every later
//   failure on that attachment, which is given up.
// - When the program ends (ProgramEnd), every wait is ended at once by the
//   same means (the program's watchdog gives them up), and a connect not
//   yet begun gives programEnding.
//
// A call that succeeded as its bound ran out has succeeded: its own status
// decides. Not bounded: a file the embedded engine opens (no network), an
// answer time of 0 (but for a statement's lock time-out), and the attach
// over a Windows named pipe, which has no TCP connection to shut down
// (gondola-config check says so).

inline constexpr int kDefaultAnswerSeconds = 15;
// How long a statement of the shelf's waits for a row another station
// holds (its transaction's lock_timeout).
inline constexpr int kLockSeconds = 15;
// Where the client ends the attach's first wait itself, how long after it
// the watchdog ends the rest.
inline constexpr int kClientFirstMarginSeconds = 1;
// The code of the errors below: the client's own for a network failure
// (isc_network_error), by which the callers tell them from a refusal.
inline constexpr long kNetworkErrorCode = 335544721L;
// What the client's connect time-out reports a server that took the
// connection and never answered as: a refused or broken connection
// (isc_connect_reject, isc_network_error, isc_net_read_err). The binding
// checks that these are the client's codes.
inline constexpr long kConnectRejectCode = 335544421L;
inline constexpr long kNetReadErrorCode = 335544726L;

// The waits of one connection.
struct WaitPolicy {
    // The answer time; 0: no bound, but for a statement's lock time-out.
    int answerSeconds = kDefaultAnswerSeconds;
    // What ends a wait that ran out; null: the program's own.
    ServerWatchdog* watchdog = nullptr;

    ServerWatchdog& watchdogInUse() const { return watchdog ? *watchdog : ServerWatchdog::program(); }

    // The client's own connect time-out (isc_dpb_connect_timeout) for the
    // attach's parameter block; 0: none. Set on Windows, where the
    // watchdog cannot end the wait for the server's first answer.
    int clientConnectTimeoutSeconds() const;
    // The watchdog's bound on the attach, the look-up and probe of the
    // server aside: the answer time, and a margin more where the client's
    // connect time-out ends the first wait itself.
    int attachSeconds() const;
    // Whether an attach that failed with code after elapsedMs was ended by
    // the client's connect time-out on a silent server: the code is one of
    // the above, and the time-out (less half a second of the clocks'
    // disagreement) had passed.
    bool clientEndedSilentAttach(long code, qint64 elapsedMs) const;
    // The bound on one later call that may also wait lockSeconds for a row
    // held on purpose; 0: not bounded.
    int callSeconds(int lockSeconds = 0) const { return answerSeconds + lockSeconds; }
};

// The waits on this station's own services, which answer at once when
// they are well: the credential store (each answer, and the question
// after a failure whether it is locked), and the operator at its unlock
// dialog.
inline constexpr int kCredentialStoreAnswerMs = 10000;
inline constexpr int kCredentialStoreLockQueryMs = 3000;
inline constexpr int kUnlockPromptCapMs = 2 * 60 * 1000;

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
