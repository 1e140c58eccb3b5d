#pragma once

// What differs between Winsock and POSIX sockets, for the few places that
// open a socket of their own (the reachability probe, the attach's socket
// hunt, the tests' relay). Include it from .cpp files only: on Windows it
// brings in winsock2.h.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#endif

#include <vector>

#ifdef _WIN32
using Socket = SOCKET;
inline const Socket kNoSocket = INVALID_SOCKET;
inline void closeSocket(Socket s) { closesocket(s); }
inline bool setNonBlocking(Socket s)
{
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}
inline bool connectPending() { return WSAGetLastError() == WSAEWOULDBLOCK; }
// Winsock wants starting once per process; the Firebird client starts it
// at its first attach, which may come after a socket of ours.
inline void startNetwork()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
#else
using Socket = int;
inline const Socket kNoSocket = -1;
inline void closeSocket(Socket s) { close(s); }
inline bool setNonBlocking(Socket s) { return fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK) == 0; }
inline bool connectPending() { return errno == EINPROGRESS; }
inline void startNetwork() {}
#endif

// Waits up to timeoutMs for any of sockets, each with a connect pending,
// to finish connecting or to fail, or for wake (when not kNoSocket) to
// have a datagram to read; ready[i] tells which did. POSIX's
// fd_set holds descriptors below 1024 only, so poll() there. Winsock's
// fd_set is a list of handles, and select() is the call that reports a
// failed connect on every Windows (WSAPoll did not before Windows 10 2004).
inline void waitForConnects(const std::vector<Socket>& sockets, Socket wake, int timeoutMs, std::vector<bool>& ready)
{
    ready.assign(sockets.size(), false);
#ifdef _WIN32
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (wake != kNoSocket)
        FD_SET(wake, &readable);
    for (Socket s : sockets) {
        FD_SET(s, &writable);
        FD_SET(s, &failed);
    }
    timeval step{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &readable, &writable, &failed, &step) <= 0)
        return;
    for (size_t i = 0; i < sockets.size(); ++i)
        ready[i] = FD_ISSET(sockets[i], &writable) || FD_ISSET(sockets[i], &failed);
#else
    std::vector<pollfd> fds;
    for (Socket s : sockets)
        fds.push_back({s, POLLOUT, 0});
    // Last, so that fds[i] stays sockets[i]; a negative descriptor is skipped.
    fds.push_back({wake, POLLIN, 0});
    if (poll(fds.data(), nfds_t(fds.size()), timeoutMs) <= 0)
        return;
    for (size_t i = 0; i < sockets.size(); ++i)
        ready[i] = (fds[i].revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
#endif
}
