#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

// A TCP relay on 127.0.0.1 in front of the test server that can go quiet:
// once a connection's client has sent a given number of bursts and had
// them answered (one burst per round trip, as the client waits for each
// answer), it passes nothing more either way and keeps both sockets open,
// as a link that stops carrying packets does. Runs in a thread of its own,
// so the test's thread may block in a call through it. Plain sockets, so
// that the suites need no network module of Qt's.
class QuietProxy {
public:
    // target is "host/port" as TestServer::address() gives it. On Linux,
    // upstreamNetns (a descriptor of /proc/PID/ns/net) is the network
    // namespace the relay reaches target in, while it listens in the
    // caller's: a way into a namespace of the test's own.
    explicit QuietProxy(const QString& target, int upstreamNetns = -1);
    ~QuietProxy();
    QuietProxy(const QuietProxy&) = delete;
    QuietProxy& operator=(const QuietProxy&) = delete;

    // "127.0.0.1/PORT" of the relay, ready to be followed by ":path".
    QString address() const;
    // Connections made from now on go quiet after this many client
    // bursts; -1 (the default) relays everything.
    void setQuietAfter(int clientBursts) { m_quietAfter = clientBursts; }
    // Client bursts seen on the latest connection.
    int lastConnectionBursts() const { return m_lastBursts; }

private:
    void relay(std::intptr_t listener);

    QString m_targetHost;
    QString m_targetPort;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_quietAfter{-1};
    std::atomic<int> m_lastBursts{0};
    std::thread m_thread;
};
