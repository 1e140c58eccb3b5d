#pragma once

#include "db/firebird/FbStatus.h"

#include <functional>

class Connection;

// One call to the server with its wait bounded: when the server has not
// answered within the connection's answer time (plus extraSeconds, for a wait
// the server makes on purpose, such as for a lock), the watchdog aborts the
// connection and the call returns with an error, which check() turns into
// "the server stopped answering". An embedded database is not watched.
//
// The call's own status decides its outcome: a call that succeeded as its
// bound ran out has succeeded (a commit is committed, a freed object is
// gone), and only the later calls on the aborted connection fail.
class ServerWait {
public:
    explicit ServerWait(Connection& connection, int extraSeconds = 0);
    // For the attach, which has no attachment yet: abort is what ends it.
    ServerWait(Connection& connection, std::function<void()> abort, int extraSeconds = 0);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    // Ends the wait. Returns when status succeeded; throws "stopped
    // answering" when it failed on a connection that a wait was aborted
    // on, else the call's own error.
    void check(FbStatus& status);
    // Ends the wait; whether the watchdog aborted the connection during it.
    bool aborted();

private:
    void arm(int seconds, std::function<void()> abort);

    Connection& m_connection;
    unsigned m_wait = 0;
    bool m_armed = false;
    bool m_aborted = false;
};
