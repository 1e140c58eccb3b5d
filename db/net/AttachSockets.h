#pragma once

#include <QtGlobal>
#include <set>

// The client library offers no way to abort an attach in progress: until it
// returns there is no attachment to cancel. What the attach waits on is the
// client's own TCP connection to the server, and shutting that connection
// down ends the wait with a network error. This finds that connection: the
// sockets to the server's port that were opened since this was made.
//
// On Windows it looks at the process's handles (socket handles are kernel
// handles, multiples of four). GetExtendedTcpTable would name the same
// connections, by their addresses and the owning process, but not their
// handles, which shutdown needs: the only thing it lets one do to a row,
// SetTcpEntry's MIB_TCP_STATE_DELETE_TCB, needs an administrator's rights,
// which a clerk's window has not.
class AttachSockets {
public:
    explicit AttachSockets(quint16 serverPort);
    // Shuts down, never closes, every socket to the port opened since: the
    // client still owns them and closes them itself. Safe from any thread.
    void shutDown() const;

private:
    quint16 m_port;
    std::set<quintptr> m_before;
};
