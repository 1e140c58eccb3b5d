#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The network round trips that a piece of work costs, counted on the wire:
// tcpdump captures the traffic to the server's port while the work runs,
// and each TCP connection counts one for each connection attempt (SYN) the
// client sends and one for each burst of client payload that the server's
// payload answers. Needs tcpdump and the right to capture (root).
class WireCapture {
public:
    // interface: where to capture ("lo" for a server on loopback).
    WireCapture(quint16 serverPort, const QString& interface = QStringLiteral("lo"));
    ~WireCapture();
    WireCapture(const WireCapture&) = delete;
    WireCapture& operator=(const WireCapture&) = delete;

    // Whether tcpdump runs and captures; why not otherwise.
    bool started() const { return m_started; }
    const QString& error() const { return m_error; }

    // Stops the capture and counts what it saw; -1 when nothing could be read.
    int stopAndCount();

private:
    quint16 m_port;
    QTemporaryDir m_dir;
    QProcess m_tcpdump;
    bool m_started = false;
    QString m_error;
};

// The count over a capture file's bytes (pcap, Ethernet or loopback frames,
// IPv4 or IPv6); -1 when they are not such a capture.
int countRoundTrips(const QByteArray& pcap, quint16 serverPort);

// The port of a "host/port:path" location; 3050 without one.
quint16 portOf(const QString& location);
