/*
 * Finds out, within a bound of seconds, whether a remote server accepts a TCP connection, and
 * returns the location with its host written as a numeric address. reachServer sets one deadline
 * for the whole job: lookUp spends from it first to turn the host name into addresses, and
 * tryConnect spends what is left on them in turn. Both wait in steps of about 100 ms, so that
 * ServerWatchdog::givingUp() is noticed soon. A local location, or a bound of zero or less, comes
 * back unchanged without any network use.
 */
#include "db/firebird/ServerReachability.h"

#include "db/firebird/ServerAddress.h"
#include "db/firebird/ServerWatchdog.h"
#include "db/firebird/WaitPolicy.h"

#include "db/firebird/PlainSocket.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
    // Guards done, result and addresses, which the look-up thread writes and the waiting caller
    // reads.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // getaddrinfo's return code, 0 for success; it has a meaning only once done is true.
    int result = 0;
    std::vector<Address> addresses;
};

// Copies the addresses out of the C library's list, so that the caller can free the list at once.
// A null list gives an empty vector.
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
    // Owned by the thread and by this function together: when the wait ends early, the thread
    // still has somewhere to write, and the last of the two frees it.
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

    std::unique_lock lock(lookup->mutex);
    // In short steps, so that the program's end is seen within one.
    while (!lookup->done && Clock::now() < deadline && !ServerWatchdog::givingUp())
        lookup->finished.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(100)));
    // A look-up that has finished is still used, even when the program is ending.
    if (ServerWatchdog::givingUp() && !lookup->done)
        throw programEnding();
    // EAI_AGAIN is the resolver's temporary failure, so it counts as a silent name server and not
    // as an unknown name.
    if (!lookup->done || lookup->result == EAI_AGAIN)
        throw nameServerDidNotAnswer(server, timeoutSeconds);
    if (lookup->result != 0 || lookup->addresses.empty())
        throw hostNameNotFound(server);
    return lookup->addresses;
}

// Silent means that the time ran out or the program is ending. Refused also covers a socket that
// could not be created or made non-blocking, so the next address is tried.
enum class Reached { Connected, Refused, Silent };

Reached tryConnect(const Address& address, quint16 port, Clock::time_point deadline)
{
    // The look-up asked for no service, so the addresses carry no port; it is set in a copy.
    Address target = address;
    if (target.storage.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(target.storage).sin_port = htons(port);
    else if (target.storage.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(target.storage).sin6_port = htons(port);
    const Socket s = socket(target.storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket)
        return Reached::Refused;
    Reached reached = Reached::Refused;
    // A blocking connect would wait for the system's own time-out and overrun the deadline.
    if (setNonBlocking(s)) {
        if (connect(s, reinterpret_cast<const sockaddr*>(&target.storage), target.length) == 0) {
            reached = Reached::Connected;
        } else if (connectPending()) {
            reached = Reached::Silent;
            while (Clock::now() < deadline && !ServerWatchdog::givingUp()) {
                fd_set writable;
                fd_set failed;
                // select overwrites both sets, so they are filled again in each round.
                FD_ZERO(&writable);
                FD_ZERO(&failed);
                FD_SET(s, &writable);
                // Winsock reports a failed connect in this set, POSIX in the writable one.
                FD_SET(s, &failed);
                timeval step{0, 100 * 1000};
                if (select(int(s) + 1, nullptr, &writable, &failed, &step) <= 0)
                    continue;
                // A writable socket may also be one whose connect failed; SO_ERROR tells the two
                // apart.
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
                reached = error == 0 ? Reached::Connected : Reached::Refused;
                break;
            }
        }
    }
    closeSocket(s);
    return reached;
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
    // Each address in turn, as the client would: "localhost" may give ::1
    // first to a server that listens on 127.0.0.1 only.
    for (const Address& address : addresses) {
        switch (tryConnect(address, server.portNumber(), deadline)) {
        case Reached::Connected:
            return locationWithHost(location, numericHost(address));
        case Reached::Silent:
            if (ServerWatchdog::givingUp())
                throw programEnding();
            // The deadline is shared by all addresses, so a silent one leaves no time for those
            // after it.
            throw serverDidNotAnswer(server, timeoutSeconds);
        case Reached::Refused:
            break;
        }
    }
    // Every address refused. That is not an error here: the caller gets the first address, which
    // exists because lookUp throws on an empty list.
    return locationWithHost(location, numericHost(addresses.front()));
}
