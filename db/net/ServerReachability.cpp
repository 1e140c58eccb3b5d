#include "db/net/ServerReachability.h"

#include "base/ProgramEnd.h"
#include "db/net/ServerAddress.h"
#include "db/net/WaitPolicy.h"

#include "db/net/PlainSocket.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <QStringList>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// One look-up in a thread of its own: the C library's has no time-out we
// can give it, and it may wait on each name server in turn. The thread
// ends by itself when the look-up does, after we stopped waiting for it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int result = 0;
    std::vector<Address> addresses;
};

std::vector<Address> addressesFrom(const addrinfo* found)
{
    std::vector<Address> addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        Address address;
        address.length = socklen_t(a->ai_addrlen);
        memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        addresses.push_back(address);
    }
    return addresses;
}

std::vector<Address> lookUp(const ServerAddress& server, Clock::time_point deadline, int timeoutSeconds)
{
    const QByteArray host = server.host.toUtf8();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // An address written as one needs no name server.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.constData(), nullptr, &hints, &found) == 0) {
        std::vector<Address> addresses = addressesFrom(found);
        freeaddrinfo(found);
        return addresses;
    }
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int result = getaddrinfo(host.constData(), nullptr, &hints, &found);
        std::vector<Address> addresses = result == 0 ? addressesFrom(found) : std::vector<Address>{};
        if (found)
            freeaddrinfo(found);
        std::lock_guard lock(lookup->mutex);
        lookup->result = result;
        lookup->addresses = std::move(addresses);
        lookup->done = true;
        lookup->finished.notify_all();
    }).detach();

    // The program's end wakes the wait (before the lock is taken here: it
    // runs at once when the end came first).
    const ProgramEnd::Listener programEnd = ProgramEnd::program().listen([lookup] {
        std::lock_guard lock(lookup->mutex);
        lookup->finished.notify_all();
    });
    std::unique_lock lock(lookup->mutex);
    lookup->finished.wait_until(lock, deadline, [&] { return lookup->done || ProgramEnd::program().requested(); });
    if (ProgramEnd::program().requested() && !lookup->done)
        throw programEnding();
    if (!lookup->done || lookup->result == EAI_AGAIN)
        throw nameServerDidNotAnswer(server, timeoutSeconds);
    if (lookup->result != 0 || lookup->addresses.empty())
        throw hostNameNotFound(server);
    return lookup->addresses;
}

// RFC 8305's "Connection Attempt Delay": the next address is tried when
// the one before has not answered within it.
constexpr auto kAttemptDelay = std::chrono::milliseconds(250);

Address withPort(const Address& address, quint16 port)
{
    Address target = address;
    if (target.storage.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(target.storage).sin_port = htons(port);
    else if (target.storage.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(target.storage).sin6_port = htons(port);
    return target;
}

struct Attempt {
    Socket socket;
    size_t address;
};

// Starts a connect to addresses[index]; false when it failed at once.
bool startAttempt(const std::vector<Address>& addresses, size_t index, quint16 port, std::vector<Attempt>& pending,
                  std::optional<size_t>& connected)
{
    const Address target = withPort(addresses[index], port);
    const Socket s = socket(target.storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket)
        return false;
    if (!setNonBlocking(s)) {
        closeSocket(s);
        return false;
    }
    if (connect(s, reinterpret_cast<const sockaddr*>(&target.storage), target.length) == 0) {
        closeSocket(s);
        connected = index;
        return true;
    }
    if (!connectPending()) {
        closeSocket(s);
        return false;
    }
    pending.push_back({s, index});
    return true;
}

enum class Outcome { Connected, AllRefused, Silent };

// A datagram socket on the loopback, connected to itself, that the
// program's end writes to: the wait for the connects watches it too, and
// so wakes at once. Without one (no loopback), the wait looks at the end
// every 100 ms instead.
class EndWake {
public:
    EndWake()
    {
        sockaddr_in loopback{};
        loopback.sin_family = AF_INET;
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        m_socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (m_socket != kNoSocket
            && (bind(m_socket, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback) != 0
                || getsockname(m_socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0
                || connect(m_socket, reinterpret_cast<const sockaddr*>(&bound), length) != 0)) {
            closeSocket(m_socket);
            m_socket = kNoSocket;
        }
    }
    ~EndWake()
    {
        if (m_socket != kNoSocket)
            closeSocket(m_socket);
    }
    EndWake(const EndWake&) = delete;
    EndWake& operator=(const EndWake&) = delete;

    Socket socket() const { return m_socket; }
    void wake() const
    {
        if (m_socket != kNoSocket)
            (void)send(m_socket, "", 1, 0);
    }

private:
    Socket m_socket = kNoSocket;
};

// Happy Eyeballs (RFC 8305): the addresses in the resolver's order, each
// started when the ones before have not answered within kAttemptDelay (or
// at once when they were refused), all racing until the first connects or
// the deadline passes. The index of the address that took the connection.
Outcome raceConnects(const std::vector<Address>& addresses, quint16 port, Clock::time_point deadline,
                     std::optional<size_t>& connected)
{
    std::vector<Attempt> pending;
    size_t next = 0;
    Clock::time_point nextStart = Clock::now();
    std::vector<Socket> sockets;
    std::vector<bool> ready;
    const EndWake endWake;
    const ProgramEnd::Listener programEnd = ProgramEnd::program().listen([&endWake] { endWake.wake(); });
    while (!connected) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline || ProgramEnd::program().requested())
            break;
        if (next < addresses.size() && (now >= nextStart || pending.empty())) {
            startAttempt(addresses, next++, port, pending, connected);
            nextStart = Clock::now() + kAttemptDelay;
            continue;
        }
        if (pending.empty())
            break;
        Clock::time_point until = endWake.socket() == kNoSocket ? std::min(deadline, now + std::chrono::milliseconds(100))
                                                                : deadline;
        if (next < addresses.size())
            until = std::min(until, nextStart);
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        sockets.clear();
        for (const Attempt& attempt : pending)
            sockets.push_back(attempt.socket);
        waitForConnects(sockets, endWake.socket(), int(std::max<long long>(waitMs, 1)), ready);
        for (size_t i = pending.size(); i-- > 0;) {
            if (!ready[i])
                continue;
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(pending[i].socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
            if (error == 0 && !connected)
                connected = pending[i].address;
            closeSocket(pending[i].socket);
            pending.erase(pending.begin() + std::ptrdiff_t(i));
        }
    }
    const bool silent = !pending.empty() || next < addresses.size();
    for (const Attempt& attempt : pending)
        closeSocket(attempt.socket);
    if (connected)
        return Outcome::Connected;
    return silent ? Outcome::Silent : Outcome::AllRefused;
}

QString numericHost(const Address& address)
{
    char text[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address.storage), address.length, text, sizeof text, nullptr,
                    0, NI_NUMERICHOST)
        != 0)
        return {};
    return QString::fromLatin1(text);
}

} // namespace

QString reachServer(const QString& location, int timeoutSeconds)
{
    const ServerAddress server = serverAddressOf(location);
    if (!server.remote || timeoutSeconds <= 0)
        return location;
    startNetwork();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    const std::vector<Address> addresses = lookUp(server, deadline, timeoutSeconds);
    std::optional<size_t> connected;
    switch (raceConnects(addresses, server.portNumber(), deadline, connected)) {
    case Outcome::Connected:
        return locationWithHost(location, numericHost(addresses[*connected]));
    case Outcome::Silent: {
        if (ProgramEnd::program().requested())
            throw programEnding();
        QStringList tried;
        for (const Address& address : addresses)
            tried << numericHost(address);
        throw serverDidNotAnswer(server, timeoutSeconds, tried);
    }
    case Outcome::AllRefused:
        break;
    }
    // Every address refused: the client says so in its own words.
    return locationWithHost(location, numericHost(addresses.front()));
}
