/*
 * A single thread relays bytes between accepted clients and the target with a select loop. The
 * constructor binds the listening socket on the caller's thread, so the port is known before
 * address() can be asked, then hands the socket to the relay thread, which owns it and both ends
 * of each pair until it returns. The destructor raises m_stop and joins. The stop flag, the quiet
 * limit and the burst count cross between the threads as atomics.
 */
#include "tests/support/QuietProxy.h"

#include "db/net/PlainSocket.h"

#ifndef _WIN32
#include <sys/select.h>
#endif
#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// Tries the resolved addresses in turn, IPv4 or IPv6 as the hints leave the family open, and
// returns the first that connects, or kNoSocket when the lookup or every attempt fails.
Socket connectTo(const QString& host, const QString& port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), port.toUtf8().constData(), &hints, &found) != 0)
        return kNoSocket;
    Socket s = kNoSocket;
    for (addrinfo* a = found; a && s == kNoSocket; a = a->ai_next) {
        s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s != kNoSocket && connect(s, a->ai_addr, int(a->ai_addrlen)) != 0) {
            closeSocket(s);
            s = kNoSocket;
        }
    }
    freeaddrinfo(found);
    return s;
}

// send may take only part of the data, so this goes on from where it stopped until all of it is
// out or the socket fails.
bool sendAll(Socket s, const char* data, int size)
{
    while (size > 0) {
        const int sent = int(send(s, data, size, 0));
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// One relayed connection.
struct Pair {
    Socket client;
    Socket upstream;
    // Copied from the proxy when the connection is accepted, so a later setQuietAfter leaves this
    // one as it was.
    int quietAfter;
    // One burst is one successful read from the client. With quietAfter 2, reads 1 and 2 pass with
    // their answers; the third makes this 3, and 3 > 2 turns the pair quiet.
    int bursts = 0;
    // Bursts up to quietAfter and their answers pass; from the next burst
    // on, nothing does.
    bool quiet() const { return quietAfter >= 0 && bursts > quietAfter; }
};

} // namespace

QuietProxy::QuietProxy(const QString& target, int upstreamNetns)
    : m_targetHost(target.section(QLatin1Char('/'), 0, 0)), m_targetPort(target.section(QLatin1Char('/'), 1))
{
    startNetwork();
    const Socket listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address was zeroed, so bind gets port 0 and the system picks a free one; getsockname
    // reads back which.
    if (listener == kNoSocket || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener != kNoSocket)
            closeSocket(listener);
        throw std::runtime_error("the quiet proxy cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, listener, upstreamNetns] {
#ifdef __linux__
        // setns moves the calling thread alone, and the listener already exists: it stays in the
        // caller's namespace while connections opened from here on start in the other.
        if (upstreamNetns >= 0)
            setns(upstreamNetns, CLONE_NEWNET);
#else
        (void)upstreamNetns;
#endif
        relay(std::intptr_t(listener));
    });
}

QuietProxy::~QuietProxy()
{
    // Must come before the join: an idle loop sees the flag within one 50 ms tick and returns.
    m_stop = true;
    m_thread.join();
}

QString QuietProxy::address() const { return QStringLiteral("127.0.0.1/%1").arg(m_port); }

void QuietProxy::relay(std::intptr_t listening)
{
    const Socket listener = Socket(listening);
    std::vector<Pair> pairs;
    // The client field alone marks a dead pair. Later steps skip it, and it is erased before the
    // next select, so no closed descriptor gets back into the set.
    auto drop = [](Pair& pair) {
        closeSocket(pair.client);
        if (pair.upstream != kNoSocket)
            closeSocket(pair.upstream);
        pair.client = kNoSocket;
    };
    char buffer[65536];
    while (!m_stop) {
        fd_set readable;
        // select overwrites the set with its result, so it is built anew each round.
        FD_ZERO(&readable);
        FD_SET(listener, &readable);
        Socket highest = listener;
        for (const Pair& pair : pairs) {
            FD_SET(pair.client, &readable);
            highest = std::max(highest, pair.client);
            if (pair.upstream != kNoSocket) {
                FD_SET(pair.upstream, &readable);
                highest = std::max(highest, pair.upstream);
            }
        }
        // Wakes now and then to see whether the test is done with it.
        timeval tick{0, 50 * 1000};
        // Zero is a timeout and a negative value an error; in neither case is there anything to
        // read, and the loop goes back to look at m_stop.
        if (select(int(highest + 1), &readable, nullptr, nullptr, &tick) <= 0)
            continue;
        if (FD_ISSET(listener, &readable)) {
            const Socket client = accept(listener, nullptr, nullptr);
            if (client != kNoSocket) {
                m_lastBursts = 0;
                // A failed connect still keeps the client: its bursts are read and counted but go
                // nowhere. The new sockets were not in this round's set, so they are first read in
                // the next.
                pairs.push_back(Pair{client, connectTo(m_targetHost, m_targetPort), m_quietAfter});
            }
        }
        for (Pair& pair : pairs) {
            if (pair.client == kNoSocket)
                continue;
            if (FD_ISSET(pair.client, &readable)) {
                const int got = int(recv(pair.client, buffer, sizeof buffer, 0));
                if (got <= 0) {
                    drop(pair);
                    continue;
                }
                // Counted before quiet() is asked, so the burst that crosses the limit is itself
                // held back.
                m_lastBursts = ++pair.bursts;
                if (!pair.quiet() && pair.upstream != kNoSocket)
                    sendAll(pair.upstream, buffer, got);
            }
            if (pair.upstream != kNoSocket && FD_ISSET(pair.upstream, &readable)) {
                const int got = int(recv(pair.upstream, buffer, sizeof buffer, 0));
                if (got <= 0) {
                    // The server hung up. A quiet link carries not even
                    // that, and the client's own bounds must end its wait.
                    closeSocket(pair.upstream);
                    // Left in the set, a closed upstream would be an invalid descriptor for
                    // select.
                    pair.upstream = kNoSocket;
                    if (!pair.quiet())
                        drop(pair);
                    continue;
                }
                if (!pair.quiet())
                    sendAll(pair.client, buffer, got);
            }
        }
        std::erase_if(pairs, [](const Pair& pair) { return pair.client == kNoSocket; });
    }
    for (Pair& pair : pairs)
        drop(pair);
    closeSocket(listener);
}
