#pragma once

#include "db/firebird/FbStatus.h"
#include "db/net/ServerAddress.h"
#include "db/net/ServerWatchdog.h"

#include <functional>

// The terms of one bounded wait, as the connection it guards sets them
// (Connection::callTerms, and the attach's own).
struct WaitTerms {
    // 0: the call is not watched.
    int seconds = 0;
    // Who watches it; null: the program's watchdog.
    ServerWatchdog* watchdog = nullptr;
    // Ends the call; run on the watchdog's thread once the bound passes.
    std::function<void()> abort;
    // Set once a wait on this connection was aborted: every later failure
    // on it is that one. May be null.
    bool* abandoned = nullptr;
    // Named in "stopped answering", with the answer time.
    ServerAddress server;
    int answerSeconds = 0;
};

// One call to the server with its wait bounded (see WaitPolicy.h): when
// the server has not answered within terms.seconds, the watchdog runs
// terms.abort and the call returns with an error, which check() turns into
// "the server stopped answering".
//
// The call's own status decides its outcome: a call that succeeded as its
// bound ran out has succeeded (a commit is committed, a freed object is
// gone), and only the later calls on the aborted connection fail.
class ServerWait {
public:
    explicit ServerWait(WaitTerms terms);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    // Ends the wait. Returns when status succeeded; throws "stopped
    // answering" when it failed on a connection that a wait was aborted
    // on, else the call's own error.
    void check(FbStatus& status);
    // Ends the wait; whether the watchdog aborted the call during it.
    bool aborted();

private:
    WaitTerms m_terms;
    ServerWatchdog& m_watchdog;
    unsigned m_wait = 0;
    bool m_armed = false;
    bool m_aborted = false;
};
