#pragma once

#include "db/firebird/FbHandle.h"

#include <functional>

class Connection;

// One call to the server with its wait bounded: when the server has not
// answered within the connection's answer time (plus extraSeconds, for a wait
// the server makes on purpose, such as for a lock), the watchdog aborts the
// connection and the call returns with an error, which check() turns into
// "the server stopped answering". An embedded database is not watched.
class ServerWait {
public:
    explicit ServerWait(Connection& connection, int extraSeconds = 0);
    // For the attach, which has no attachment yet: abort is what ends it.
    ServerWait(Connection& connection, std::function<void()> abort);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    // Ends the wait; throws when it was aborted, else when status failed
    // (as "stopped answering" on a connection a wait was aborted on).
    void check(FbStatus& status);
    // Ends the wait; whether it was aborted.
    bool aborted();

private:
    void arm(int seconds, std::function<void()> abort);

    Connection& m_connection;
    unsigned m_wait = 0;
    bool m_armed = false;
    bool m_aborted = false;
};
