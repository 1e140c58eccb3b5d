#include "db/net/AttachSockets.h"

#include "db/net/PlainSocket.h"

#ifndef _WIN32
#include <dirent.h>
#include <cstdlib>
#endif

namespace {

// The TCP sockets of this process whose peer listens on port.
std::set<quintptr> socketsTo(quint16 port)
{
    std::set<quintptr> found;
    auto consider = [&](Socket s) {
        int type = 0;
        socklen_t typeLength = sizeof type;
        if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &typeLength) != 0 || type != SOCK_STREAM)
            return;
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            return;
        quint16 peerPort = 0;
        if (peer.ss_family == AF_INET)
            peerPort = ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
        else if (peer.ss_family == AF_INET6)
            peerPort = ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
        if (peerPort == port)
            found.insert(quintptr(s));
    };
#ifdef _WIN32
    // Socket handles are kernel handles, multiples of four; a handle that is
    // no socket is refused with WSAENOTSOCK. A window program holds a few
    // hundred handles: the first 16384 are looked at, before every connect.
    for (quintptr handle = 4; handle < 0x10000; handle += 4)
        consider(Socket(handle));
#else
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0')
                consider(Socket(fd));
        }
        closedir(fds);
    }
#endif
    return found;
}

} // namespace

AttachSockets::AttachSockets(quint16 serverPort) : m_port(serverPort), m_before(socketsTo(serverPort)) {}

void AttachSockets::shutDown() const
{
    for (quintptr s : socketsTo(m_port)) {
        if (m_before.count(s))
            continue;
#ifdef _WIN32
        shutdown(Socket(s), SD_BOTH);
#else
        shutdown(Socket(s), SHUT_RDWR);
#endif
    }
}
