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
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#endif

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
