/*
 * tcpdump writes the traffic to a file in a temporary folder, and countRoundTrips then walks that
 * file packet by packet. The constructor blocks until tcpdump reports that it listens, so work
 * begun after it is captured; stopAndCount ends the process before it reads the file. The parser
 * needs no live capture and works on any bytes handed to it.
 */
#include "tests/support/WireCapture.h"

#include "db/net/ServerAddress.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstring>
#include <map>

namespace {

// Copies the bytes out, since a field in the capture need not be aligned for T. The caller checks
// beforehand that they are there.
template <class T>
T read(const QByteArray& bytes, qsizetype at, bool swap = false)
{
    T value{};
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    if (swap) {
        T swapped{};
        auto* from = reinterpret_cast<unsigned char*>(&value);
        auto* to = reinterpret_cast<unsigned char*>(&swapped);
        for (size_t i = 0; i < sizeof value; ++i)
            to[i] = from[sizeof value - 1 - i];
        return swapped;
    }
    return value;
}

// Network headers are big-endian whatever the byte order of the capture file, so these fields
// never depend on swap.
quint16 be16(const QByteArray& bytes, qsizetype at)
{
    return quint16((quint8(bytes[at]) << 8) | quint8(bytes[at + 1]));
}

struct Connection {
    // True while client payload waits for the server's next payload.
    bool clientSpoke = false;
};

} // namespace

int countRoundTrips(const QByteArray& pcap, quint16 serverPort)
{
    if (pcap.size() < 24)
        return -1;
    const quint32 magic = read<quint32>(pcap, 0);
    bool swap = false;
    // The magic number reads reversed when the file was written in the other byte order; its
    // record headers then need swapping too.
    if (magic == 0xd4c3b2a1 || magic == 0x4d3cb2a1)
        swap = true;
    else if (magic != 0xa1b2c3d4 && magic != 0xa1b23c4d)
        return -1;
    const quint32 linkType = read<quint32>(pcap, 20, swap);
    // Bytes before the IP header for each link type: Ethernet 14, BSD loopback 4, Linux cooked
    // capture 16.
    const int linkHeader = linkType == 1 ? 14 : linkType == 0 ? 4 : linkType == 113 ? 16 : -1;
    if (linkHeader < 0)
        return -1;

    std::map<quint16, Connection> connections;
    int trips = 0;
    for (qsizetype at = 24; at + 16 <= pcap.size();) {
        const quint32 captured = read<quint32>(pcap, at + 8, swap);
        const qsizetype frame = at + 16;
        // Moved on before any check, so each continue below lands on the next record. With at 24
        // and 74 bytes captured, the frame starts at 40 and the next record at 114.
        at = frame + captured;
        if (at > pcap.size())
            break;
        qsizetype ip = frame + linkHeader;
        if (ip >= at)
            continue;
        const int version = quint8(pcap[ip]) >> 4;
        qsizetype tcp = 0;
        int ipPayload = 0;
        if (version == 4) {
            if (quint8(pcap[ip + 9]) != 6)
                continue;
            const int headerLength = (quint8(pcap[ip]) & 0x0F) * 4;
            tcp = ip + headerLength;
            // IPv4's length field includes its own header, while IPv6's, below, leaves out the
            // fixed 40 bytes.
            ipPayload = be16(pcap, ip + 2) - headerLength;
        } else if (version == 6) {
            if (quint8(pcap[ip + 6]) != 6)
                continue;
            tcp = ip + 40;
            ipPayload = be16(pcap, ip + 4);
        } else {
            continue;
        }
        if (tcp + 20 > at)
            continue;
        const quint16 source = be16(pcap, tcp);
        const quint16 destination = be16(pcap, tcp + 2);
        const int tcpHeader = (quint8(pcap[tcp + 12]) >> 4) * 4;
        const quint8 flags = quint8(pcap[tcp + 13]);
        // Taken from the IP length and not the frame's size, because Ethernet pads short frames: a
        // bare 40-byte acknowledgement fills 46 bytes and would seem to carry 6 of payload.
        const int payload = ipPayload - tcpHeader;
        const bool fromClient = destination == serverPort;
        if (!fromClient && source != serverPort)
            continue;
        // Keyed by the client's port in both directions, so a request and its answer meet in the
        // same entry.
        Connection& connection = connections[fromClient ? source : destination];
        const bool syn = (flags & 0x02) && !(flags & 0x10);
        if (fromClient && syn)
            ++trips;
        if (payload <= 0)
            continue;
        if (fromClient) {
            connection.clientSpoke = true;
        } else if (connection.clientSpoke) {
            // Only the first server payload after the client spoke counts: two client segments
            // answered by three from the server make one trip.
            ++trips;
            connection.clientSpoke = false;
        }
    }
    return trips;
}

quint16 portOf(const QString& location) { return serverAddressOf(location).portNumber(); }

WireCapture::WireCapture(quint16 serverPort, const QString& interface) : m_port(serverPort)
{
    m_tcpdump.start(QStringLiteral("tcpdump"),
                    {QStringLiteral("-i"), interface, QStringLiteral("--immediate-mode"), QStringLiteral("-U"), QStringLiteral("-w"),
                     m_dir.filePath(QStringLiteral("capture.pcap")), QStringLiteral("tcp port %1").arg(serverPort)});
    // tcpdump says "listening on" once it captures.
    QElapsedTimer clock;
    clock.start();
    QByteArray said;
    // Ends early if tcpdump exits, for instance for want of rights. The output is gathered in said
    // because the message may arrive in pieces.
    while (clock.elapsed() < 10000 && m_tcpdump.state() != QProcess::NotRunning) {
        m_tcpdump.waitForReadyRead(100);
        said += m_tcpdump.readAllStandardError();
        if (said.contains("listening on")) {
            m_started = true;
            return;
        }
    }
    m_error = QStringLiteral("tcpdump did not start: %1 %2").arg(m_tcpdump.errorString(), QString::fromLocal8Bit(said));
}

WireCapture::~WireCapture()
{
    // Covers a capture that was never stopped by stopAndCount.
    if (m_tcpdump.state() != QProcess::NotRunning) {
        m_tcpdump.kill();
        m_tcpdump.waitForFinished(5000);
    }
}

int WireCapture::stopAndCount()
{
    if (!m_started)
        return -1;
    // What is still on its way to the capture.
    QThread::msleep(200);
    // A request to end, not a kill, lets tcpdump close its file; the wait keeps the read below
    // from coming too early.
    m_tcpdump.terminate();
    m_tcpdump.waitForFinished(10000);
    QFile file(m_dir.filePath(QStringLiteral("capture.pcap")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return countRoundTrips(file.readAll(), m_port);
}
